// The add-on's process-wide objects, created and deleted only by the shell.
#pragma once

#include <string>

#include "libXBMC_addon.h"
#include "libXBMC_pvr.h"

class TavroTV;

// Either all three are null or all three are live, outside ADDON_Create and ADDON_Destroy.
extern ADDON::CHelper_libXBMC_addon* g_xbmc;
extern CHelper_libXBMC_pvr* g_pvr;
extern TavroTV* g_tavroTV;

// The last non-empty stream address handed to the host; lives as long as the library.
extern std::string g_currentURL;

// True between a successful ADDON_Create and ADDON_Destroy.
inline bool IsCreated()
{
  return g_tavroTV != nullptr && g_pvr != nullptr;
}

// Runs an operation for the host: no exception may cross back into it.
template <typename Result, typename Operation>
Result Guarded(Result fallback, Operation operation) noexcept
{
  try
  {
    return operation();
  }
  catch (...)
  {
    return fallback;
  }
}

// A record request that an exception stops (memory, or a host callback that throws) has handed
// over a part of its list at most; the host must not take that part for the whole.
template <typename Operation> PVR_ERROR GuardedTransfer(Operation operation) noexcept
{
  return Guarded(PVR_ERROR_FAILED, operation);
}
