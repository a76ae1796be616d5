// The add-on's lifecycle entry points, as the host resolves them by name.
#pragma once

#include "xbmc_addon_types.h"

#define ADDON_EXPORT __attribute__((visibility("default")))

extern "C"
{
  ADDON_EXPORT ADDON_STATUS ADDON_Create(void* callbacks, void* props);
  ADDON_EXPORT ADDON_STATUS ADDON_GetStatus(void);
  ADDON_EXPORT void ADDON_Destroy(void);
  ADDON_EXPORT bool ADDON_HasSettings(void);
  ADDON_EXPORT unsigned int ADDON_GetSettings(ADDON_StructSetting*** sSet);
  ADDON_EXPORT ADDON_STATUS ADDON_SetSetting(const char* settingName, const void* settingValue);
  ADDON_EXPORT void ADDON_FreeSettings(void);
  ADDON_EXPORT void ADDON_Stop(void);
  ADDON_EXPORT void ADDON_Announce(const char* flag, const char* sender, const char* message,
                                   const void* data);
}
