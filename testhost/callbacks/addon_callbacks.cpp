// libXBMC_addon-<ARCH>.so: the host's add-on callback library, forwarding each call to the host's
// table.
//
// Built once complete and once without XBMC_queue_notification (HOST_OMIT_QUEUE_NOTIFICATION), so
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
CB_AddOnLib* Table(void* cb)
{
  return static_cast<CB_AddOnLib*>(cb);
}
} // namespace

HOST_EXPORT void* XBMC_register_me(void* hdl)
{
  const AddonCB* block = Block(hdl);
  if (block == nullptr || block->AddOnLib_RegisterMe == nullptr)
    return nullptr;
  return block->AddOnLib_RegisterMe(block->addonData);
}

HOST_EXPORT void XBMC_unregister_me(void* hdl, void* cb)
{
  const AddonCB* block = Block(hdl);
  if (block != nullptr && block->AddOnLib_UnRegisterMe != nullptr)
    block->AddOnLib_UnRegisterMe(block->addonData, Table(cb));
}

HOST_EXPORT bool XBMC_get_setting(void* hdl, void* cb, const char* name, void* value)
{
  const AddonCB* block = Block(hdl);
  if (block == nullptr || cb == nullptr || Table(cb)->GetSetting == nullptr)
    return false;
  return Table(cb)->GetSetting(block->addonData, name, value);
}

#ifndef HOST_OMIT_QUEUE_NOTIFICATION
HOST_EXPORT void XBMC_queue_notification(void* hdl, void* cb, int type, const char* text)
{
  const AddonCB* block = Block(hdl);
  if (block != nullptr && cb != nullptr && Table(cb)->QueueNotification != nullptr)
    Table(cb)->QueueNotification(block->addonData, type, text);
}
#endif
