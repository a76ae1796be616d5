// The SDK helper that binds the host's add-on callback library: settings and notifications.
#pragma once

#include <cstddef>

#include "dynamic_library.h"
#include "xbmc_addon_types.h"
#include "xbmc_callback_functions.h"

namespace ADDON
{
class CHelper_libXBMC_addon
{
public:
  CHelper_libXBMC_addon() = default;
  // Ends the registration with the host and unloads its library.
  ~CHelper_libXBMC_addon();
  CHelper_libXBMC_addon(const CHelper_libXBMC_addon&) = delete;
  CHelper_libXBMC_addon& operator=(const CHelper_libXBMC_addon&) = delete;

  // Loads the callback library that the host's block names, resolves its functions and
  // registers. False when the library is missing, a function is missing or the host refuses.
  bool RegisterMe(void* handle);

  // The size of the buffer that the add-on hands GetSetting: far more than any setting that a
  // person types, a value of up to 65,535 bytes and its NUL.
  static constexpr size_t kSettingBufferSize = 64 * 1024;
  // The media center copies the setting's whole value and its NUL into settingValue. It is told
  // no size, so the add-on cannot bound that copy: a value must fit kSettingBufferSize bytes.
  bool GetSetting(const char* settingName, void* settingValue);
  void QueueNotification(const queue_msg type, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

private:
  DynamicLibrary m_library;
  void* m_Handle = nullptr;
  void* m_Callbacks = nullptr;
  XBMC_unregister_me_fn m_unregister = nullptr;
  XBMC_get_setting_fn m_getSetting = nullptr;
  XBMC_queue_notification_fn m_queueNotification = nullptr;
};
} // namespace ADDON
