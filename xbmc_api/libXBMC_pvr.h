// The SDK helper that binds the host's PVR callback library: records handed to the host.
#pragma once

#include "dynamic_library.h"
#include "xbmc_callback_functions.h"
#include "xbmc_pvr_types.h"

class CHelper_libXBMC_pvr
{
public:
  CHelper_libXBMC_pvr() = default;
  // Ends the registration with the host and unloads its library.
  ~CHelper_libXBMC_pvr();
  CHelper_libXBMC_pvr(const CHelper_libXBMC_pvr&) = delete;
  CHelper_libXBMC_pvr& operator=(const CHelper_libXBMC_pvr&) = delete;

  // Loads the callback library that the host's block names, resolves its functions and
  // registers. False when the library is missing, a function is missing or the host refuses.
  bool RegisterMe(void* handle);

  // Each transfer hands one record to the host, which copies what it keeps before returning.
  void TransferChannelEntry(const ADDON_HANDLE handle, const PVR_CHANNEL* entry);
  void TransferChannelGroup(const ADDON_HANDLE handle, const PVR_CHANNEL_GROUP* entry);
  void TransferChannelGroupMember(const ADDON_HANDLE handle, const PVR_CHANNEL_GROUP_MEMBER* entry);
  void TransferEpgEntry(const ADDON_HANDLE handle, const EPG_TAG* entry);

private:
  DynamicLibrary m_library;
  void* m_Handle = nullptr;
  void* m_Callbacks = nullptr;
  PVR_unregister_me_fn m_unregister = nullptr;
  PVR_transfer_channel_entry_fn m_transferChannel = nullptr;
  PVR_transfer_channel_group_fn m_transferGroup = nullptr;
  PVR_transfer_channel_group_member_fn m_transferMember = nullptr;
  PVR_transfer_epg_entry_fn m_transferEpg = nullptr;
};
