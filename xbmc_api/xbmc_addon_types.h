// The host's add-on API: status codes, notification kinds and the settings record.
#pragma once

#include <cstddef>

extern "C"
{
  enum ADDON_STATUS
  {
    ADDON_STATUS_OK = 0,
    ADDON_STATUS_LOST_CONNECTION = 1,
    ADDON_STATUS_NEED_RESTART = 2,
    ADDON_STATUS_NEED_SETTINGS = 3,
    ADDON_STATUS_UNKNOWN = 4,
    ADDON_STATUS_NEED_SAVEDSETTINGS = 5,
    ADDON_STATUS_PERMANENT_FAILURE = 6
  };

  // A setting as the host lists it; this add-on offers none.
  struct ADDON_StructSetting;

  // The host's request handle: the add-on never looks into it and hands it back unchanged.
  struct ADDON_HANDLE_STRUCT
  {
    void* callerAddress;
    void* dataAddress;
    int dataIdentifier;
  };
  typedef ADDON_HANDLE_STRUCT* ADDON_HANDLE;
}

// The host makes the handle; the add-on only hands it back, but its layout is the host's.
static_assert(sizeof(ADDON_HANDLE_STRUCT) == 3 * sizeof(void*) && // the int padded to a pointer
                  offsetof(ADDON_HANDLE_STRUCT, callerAddress) == 0 &&
                  offsetof(ADDON_HANDLE_STRUCT, dataAddress) == sizeof(void*) &&
                  offsetof(ADDON_HANDLE_STRUCT, dataIdentifier) == 2 * sizeof(void*),
              "ADDON_HANDLE_STRUCT");

namespace ADDON
{
enum queue_msg
{
  QUEUE_INFO = 0,
  QUEUE_WARNING = 1,
  QUEUE_ERROR = 2
};
} // namespace ADDON
