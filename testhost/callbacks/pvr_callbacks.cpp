// libXBMC_pvr-<ARCH>.so: the host's PVR callback library, forwarding each record to the host's
// table.
//
// Built once complete and once without PVR_transfer_epg_entry (HOST_OMIT_TRANSFER_EPG_ENTRY), so
// that the host can show an add-on a library that lacks a function.
#include "xbmc_callback_block.h"

#define HOST_EXPORT extern "C" __attribute__((visibility("default")))

using namespace xbmc;

namespace
{
// The helpers pass the host's callback block as their handle.
const AddonCB* Block(void* hdl)
{
  return static_cast<const AddonCB*>(hdl);
}
CB_PVRLib* Table(void* cb)
{
  return static_cast<CB_PVRLib*>(cb);
}
} // namespace

HOST_EXPORT void* PVR_register_me(void* hdl)
{
  const AddonCB* block = Block(hdl);
  if (block == nullptr || block->PVRLib_RegisterMe == nullptr)
    return nullptr;
  return block->PVRLib_RegisterMe(block->addonData);
}

HOST_EXPORT void PVR_unregister_me(void* hdl, void* cb)
{
  const AddonCB* block = Block(hdl);
  if (block != nullptr && block->PVRLib_UnRegisterMe != nullptr)
    block->PVRLib_UnRegisterMe(block->addonData, Table(cb));
}

HOST_EXPORT void PVR_transfer_channel_entry(void* hdl, void* cb, ADDON_HANDLE handle,
                                            const PVR_CHANNEL* entry)
{
  const AddonCB* block = Block(hdl);
  if (block != nullptr && cb != nullptr && Table(cb)->TransferChannelEntry != nullptr)
    Table(cb)->TransferChannelEntry(block->addonData, handle, entry);
}

HOST_EXPORT void PVR_transfer_channel_group(void* hdl, void* cb, ADDON_HANDLE handle,
                                            const PVR_CHANNEL_GROUP* entry)
{
  const AddonCB* block = Block(hdl);
  if (block != nullptr && cb != nullptr && Table(cb)->TransferChannelGroup != nullptr)
    Table(cb)->TransferChannelGroup(block->addonData, handle, entry);
}

HOST_EXPORT void PVR_transfer_channel_group_member(void* hdl, void* cb, ADDON_HANDLE handle,
                                                   const PVR_CHANNEL_GROUP_MEMBER* entry)
{
  const AddonCB* block = Block(hdl);
  if (block != nullptr && cb != nullptr && Table(cb)->TransferChannelGroupMember != nullptr)
    Table(cb)->TransferChannelGroupMember(block->addonData, handle, entry);
}

#ifndef HOST_OMIT_TRANSFER_EPG_ENTRY
HOST_EXPORT void PVR_transfer_epg_entry(void* hdl, void* cb, ADDON_HANDLE handle,
                                        const EPG_TAG* entry)
{
  const AddonCB* block = Block(hdl);
  if (block != nullptr && cb != nullptr && Table(cb)->TransferEpgEntry != nullptr)
    Table(cb)->TransferEpgEntry(block->addonData, handle, entry);
}
#endif
