// The functions that the host's two callback libraries export, as the SDK helpers resolve them.
// Every one takes the callback block (hdl) and the table that its "*_register_me" returned (cb).
#pragma once

#include <cstddef>

#include "xbmc_pvr_types.h"

extern "C"
{
  // libXBMC_addon.so
  typedef void* (*XBMC_register_me_fn)(void* hdl);
  typedef void (*XBMC_unregister_me_fn)(void* hdl, void* cb);
  typedef bool (*XBMC_get_setting_fn)(void* hdl, void* cb, const char* name, void* value,
                                      size_t size);
  typedef void (*XBMC_queue_notification_fn)(void* hdl, void* cb, int type, const char* text);

  // libXBMC_pvr.so
  typedef void* (*PVR_register_me_fn)(void* hdl);
  typedef void (*PVR_unregister_me_fn)(void* hdl, void* cb);
  typedef void (*PVR_transfer_channel_entry_fn)(void* hdl, void* cb, ADDON_HANDLE,
                                                const PVR_CHANNEL*);
  typedef void (*PVR_transfer_channel_group_fn)(void* hdl, void* cb, ADDON_HANDLE,
                                                const PVR_CHANNEL_GROUP*);
  typedef void (*PVR_transfer_channel_group_member_fn)(void* hdl, void* cb, ADDON_HANDLE,
                                                       const PVR_CHANNEL_GROUP_MEMBER*);
  typedef void (*PVR_transfer_epg_entry_fn)(void* hdl, void* cb, ADDON_HANDLE, const EPG_TAG*);
}
