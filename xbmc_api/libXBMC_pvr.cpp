// The SDK helper that binds the host's PVR callback library: records handed to the host.
#include "libXBMC_pvr.h"

#include "xbmc_callbacks.h"

CHelper_libXBMC_pvr::~CHelper_libXBMC_pvr()
{
  if (m_Callbacks != nullptr && m_unregister != nullptr)
    m_unregister(m_Handle, m_Callbacks);
}

bool CHelper_libXBMC_pvr::RegisterMe(void* handle)
{
  if (!OpenCallbackLibrary(m_library, handle, XBMC_PVR_CALLBACK_LIBRARY,
                           XBMC_ANDROID_PVR_CALLBACK_LIBRARY))
    return false;
  PVR_register_me_fn registerMe = nullptr;
  if (!m_library.Resolve("PVR_register_me", registerMe) ||
      !m_library.Resolve("PVR_unregister_me", m_unregister) ||
      !m_library.Resolve("PVR_transfer_channel_entry", m_transferChannel) ||
      !m_library.Resolve("PVR_transfer_channel_group", m_transferGroup) ||
      !m_library.Resolve("PVR_transfer_channel_group_member", m_transferMember) ||
      !m_library.Resolve("PVR_transfer_epg_entry", m_transferEpg))
    return false;
  m_Handle = handle;
  m_Callbacks = registerMe(handle);
  return m_Callbacks != nullptr;
}

void CHelper_libXBMC_pvr::TransferChannelEntry(const ADDON_HANDLE handle, const PVR_CHANNEL* entry)
{
  if (m_Callbacks != nullptr)
    m_transferChannel(m_Handle, m_Callbacks, handle, entry);
}

void CHelper_libXBMC_pvr::TransferChannelGroup(const ADDON_HANDLE handle,
                                               const PVR_CHANNEL_GROUP* entry)
{
  if (m_Callbacks != nullptr)
    m_transferGroup(m_Handle, m_Callbacks, handle, entry);
}

void CHelper_libXBMC_pvr::TransferChannelGroupMember(const ADDON_HANDLE handle,
                                                     const PVR_CHANNEL_GROUP_MEMBER* entry)
{
  if (m_Callbacks != nullptr)
    m_transferMember(m_Handle, m_Callbacks, handle, entry);
}

void CHelper_libXBMC_pvr::TransferEpgEntry(const ADDON_HANDLE handle, const EPG_TAG* entry)
{
  if (m_Callbacks != nullptr)
    m_transferEpg(m_Handle, m_Callbacks, handle, entry);
}
