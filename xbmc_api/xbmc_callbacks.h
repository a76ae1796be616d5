// The callback block that the media center hands to ADDON_Create, and where its two callback
// libraries lie.
//
// Only the block's first member concerns the add-on: the base folder of the callback libraries.
// The rest is the media center's own, and the helpers hand the block's address back to its
// libraries unchanged.
#pragma once

#include <cstddef>

extern "C"
{
  struct AddonCB
  {
    const char* libPath; // base folder of the callback libraries, with or without a trailing '/'
    // further members belong to the media center
  };
}
static_assert(offsetof(AddonCB, libPath) == 0, "the media center puts the base folder first");

// The media center names its libraries for the platform it was built for.
#if defined(__x86_64__)
#define XBMC_CALLBACK_ARCH "x86_64-linux"
#elif defined(__i386__)
#define XBMC_CALLBACK_ARCH "i486-linux"
#elif defined(__ARMEL__)
#define XBMC_CALLBACK_ARCH "arm" // every 32-bit ARM build, Android's armeabi-v7a included
#else
#error "the media center ships callback libraries for x86-64, 32-bit x86 and 32-bit ARM only"
#endif

// Each library's folder and file name below AddonCB::libPath.
#define XBMC_ADDON_CALLBACK_LIBRARY "library.xbmc.addon/libXBMC_addon-" XBMC_CALLBACK_ARCH ".so"
#define XBMC_PVR_CALLBACK_LIBRARY "library.xbmc.pvr/libXBMC_pvr-" XBMC_CALLBACK_ARCH ".so"
// On Android, where the media center's own folder may hold no such file, the libraries lie in
// the folder that this environment variable names, under these names.
#define XBMC_ANDROID_LIBS_VARIABLE "XBMC_ANDROID_LIBS"
#define XBMC_ANDROID_ADDON_CALLBACK_LIBRARY "libXBMC_addon-arm.so"
#define XBMC_ANDROID_PVR_CALLBACK_LIBRARY "libXBMC_pvr-arm.so"
