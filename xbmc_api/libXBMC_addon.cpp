// The SDK helper that binds the host's add-on callback library: settings and notifications.
#include "libXBMC_addon.h"

#include <cstdarg>
#include <cstdio>

#include "xbmc_callbacks.h"

namespace ADDON
{
CHelper_libXBMC_addon::~CHelper_libXBMC_addon()
{
  if (m_Callbacks != nullptr && m_unregister != nullptr)
    m_unregister(m_Handle, m_Callbacks);
}

bool CHelper_libXBMC_addon::RegisterMe(void* handle)
{
  if (!OpenCallbackLibrary(m_library, handle, XBMC_ADDON_CALLBACK_LIBRARY,
                           XBMC_ANDROID_ADDON_CALLBACK_LIBRARY))
    return false;
  XBMC_register_me_fn registerMe = nullptr;
  if (!m_library.Resolve("XBMC_register_me", registerMe) ||
      !m_library.Resolve("XBMC_unregister_me", m_unregister) ||
      !m_library.Resolve("XBMC_get_setting", m_getSetting) ||
      !m_library.Resolve("XBMC_queue_notification", m_queueNotification))
    return false;
  m_Handle = handle;
  m_Callbacks = registerMe(handle);
  return m_Callbacks != nullptr;
}

bool CHelper_libXBMC_addon::GetSetting(const char* settingName, void* settingValue)
{
  if (m_Callbacks == nullptr)
    return false;
  return m_getSetting(m_Handle, m_Callbacks, settingName, settingValue);
}

void CHelper_libXBMC_addon::QueueNotification(const queue_msg type, const char* format, ...)
{
  if (m_Callbacks == nullptr)
    return;
  char text[16384];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  m_queueNotification(m_Handle, m_Callbacks, type, text);
}
} // namespace ADDON
