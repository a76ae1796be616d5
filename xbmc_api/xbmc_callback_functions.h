// The functions that the host's two callback libraries export, as the SDK helpers resolve them.
// Every one takes the callback block (hdl) and the table that its "*_register_me" returned (cb).
#pragma once

#include "xbmc_pvr_types.h"

extern "C"
{
  // The add-on library. A null registration means the media center refused.
  typedef void* (*XBMC_register_me_fn)(void* hdl);
  typedef void (*XBMC_unregister_me_fn)(void* hdl, void* cb);
  // For a text setting the media center copies the whole value and its NUL into value: it is
  // told no size and checks none.
  typedef bool (*XBMC_get_setting_fn)(void* hdl, void* cb, const char* name, void* value);
  // The text is already formatted; type is an ADDON::queue_msg.
  typedef void (*XBMC_queue_notification_fn)(void* hdl, void* cb, int type, const char* text);

  // The PVR library.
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
