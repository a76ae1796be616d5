// The callback block that the host hands to ADDON_Create, the tables that its two callback
// libraries register, and where those libraries lie.
//
// The block's first member is the base folder of the callback libraries: that much an add-on
// reads. The rest is the host's own: the libraries find the host through it.
#pragma once

#include "xbmc_records.h"

namespace xbmc
{
extern "C"
{
  struct CB_AddOnLib
  {
    // Copies the value and its NUL into value. The media center is told no size; this host, as
    // a careful one, refuses a value that does not fit the add-on's 1024-byte buffer.
    bool (*GetSetting)(void* addonData, const char* name, void* value);
    void (*QueueNotification)(void* addonData, int type, const char* text);
  };

  struct CB_PVRLib
  {
    void (*TransferChannelEntry)(void* addonData, ADDON_HANDLE, const PVR_CHANNEL*);
    void (*TransferChannelGroup)(void* addonData, ADDON_HANDLE, const PVR_CHANNEL_GROUP*);
    void (*TransferChannelGroupMember)(void* addonData, ADDON_HANDLE,
                                       const PVR_CHANNEL_GROUP_MEMBER*);
    void (*TransferEpgEntry)(void* addonData, ADDON_HANDLE, const EPG_TAG*);
  };

  struct AddonCB
  {
    const char* libPath; // the base folder of the callback libraries
    void* addonData;     // the host's own; handed back with every callback
    CB_AddOnLib* (*AddOnLib_RegisterMe)(void* addonData);
    void (*AddOnLib_UnRegisterMe)(void* addonData, CB_AddOnLib* cb);
    CB_PVRLib* (*PVRLib_RegisterMe)(void* addonData);
    void (*PVRLib_UnRegisterMe)(void* addonData, CB_PVRLib* cb);
  };
  static_assert(offsetof(AddonCB, libPath) == 0, "the add-on reads the base folder first");

  // The functions that the two libraries export.
  typedef void* (*XBMC_register_me_fn)(void* hdl);
  typedef void (*XBMC_unregister_me_fn)(void* hdl, void* cb);
  typedef bool (*XBMC_get_setting_fn)(void* hdl, void* cb, const char* name, void* value);
  typedef void (*XBMC_queue_notification_fn)(void* hdl, void* cb, int type, const char* text);
  typedef void* (*PVR_register_me_fn)(void* hdl);
  typedef void (*PVR_unregister_me_fn)(void* hdl, void* cb);
  typedef void (*PVR_transfer_channel_entry_fn)(void* hdl, void* cb, ADDON_HANDLE,
                                                const PVR_CHANNEL*);
}

// The add-on's setting buffer, which the media center's copy must fit.
constexpr size_t kAddonSettingBuffer = 64 * 1024;
} // namespace xbmc

// Below the base folder, each library lies in a folder of its own, named for the platform.
#if defined(__x86_64__)
#define XBMC_LIBRARY_ARCH "x86_64-linux"
#elif defined(__i386__)
#define XBMC_LIBRARY_ARCH "i486-linux"
#elif defined(__ARMEL__)
#define XBMC_LIBRARY_ARCH "arm"
#endif
#define XBMC_ADDON_LIBRARY_PATH "library.xbmc.addon/libXBMC_addon-" XBMC_LIBRARY_ARCH ".so"
#define XBMC_PVR_LIBRARY_PATH "library.xbmc.pvr/libXBMC_pvr-" XBMC_LIBRARY_ARCH ".so"
