// The callback block that the host hands to ADDON_Create, and the host's callback tables.
//
// The host passes one AddonCB. Its two callback libraries, libXBMC_addon.so and libXBMC_pvr.so,
// lie in the folder libPath names. Each library's "*_register_me" asks the host (through the
// block's RegisterMe functions) for its table of callbacks; a null table means the host refused.
#pragma once

#include <cstddef>

#include "xbmc_pvr_types.h"

extern "C"
{
  struct CB_AddOnLib
  {
    // Writes the value and its terminating NUL into value, which holds size bytes. Returns false,
    // writing nothing, when the host has no such setting or its value does not fit.
    bool (*GetSetting)(void* addonData, const char* name, void* value, size_t size);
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
    const char* libPath; // folder of the callback libraries, with or without a trailing '/'
    void* addonData;     // the host's own; handed back with every callback
    CB_AddOnLib* (*AddOnLib_RegisterMe)(void* addonData);
    void (*AddOnLib_UnRegisterMe)(void* addonData, CB_AddOnLib* cb);
    CB_PVRLib* (*PVRLib_RegisterMe)(void* addonData);
    void (*PVRLib_UnRegisterMe)(void* addonData, CB_PVRLib* cb);
  };
}

// File names of the two callback libraries inside AddonCB::libPath.
#define XBMC_ADDON_CALLBACK_LIBRARY "libXBMC_addon.so"
#define XBMC_PVR_CALLBACK_LIBRARY "libXBMC_pvr.so"
