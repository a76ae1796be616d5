// The add-on that Kodi loads: it makes PVR instances with the settings it was started with, and
// has Kodi start it anew when a save changes the login or password.
#include <kodi/AddonBase.h>
#include <kodi/General.h>

#include "product_texts.h"
#include "pvr_instance.h"

namespace
{
class TavroAddon : public kodi::addon::CAddonBase
{
public:
  TavroAddon()
      : m_login(kodi::addon::GetSettingString("login")),
        m_password(kodi::addon::GetSettingString("password"))
  {
  }

  // Kodi calls this once for each setting of a save, changed or not: only a changed value needs
  // a restart, which signs in with it.
  ADDON_STATUS SetSetting(const std::string& settingName,
                          const kodi::addon::CSettingValue& settingValue) override
  {
    const std::string* current = settingName == "login"      ? &m_login
                                 : settingName == "password" ? &m_password
                                                             : nullptr;
    if (current != nullptr && settingValue.GetString() != *current)
      return ADDON_STATUS_NEED_RESTART;
    return ADDON_STATUS_OK;
  }

  ADDON_STATUS CreateInstance(const kodi::addon::IInstanceInfo& instance,
                              KODI_ADDON_INSTANCE_HDL& hdl) override
  {
    if (!instance.IsType(ADDON_INSTANCE_PVR))
      return ADDON_STATUS_UNKNOWN;
    if (m_login.empty() || m_password.empty())
    {
      // Kodi shows nothing of its own for this status at an instance's creation.
      kodi::Log(ADDON_LOG_WARNING, "No Tavro TV login or password in the add-on's settings yet");
      kodi::QueueNotification(QUEUE_WARNING, "", tavro_frontend::kEnterSettings);
      return ADDON_STATUS_NEED_SETTINGS;
    }
    try
    {
      hdl = new tavro_kodi::PvrInstance(instance, m_login, m_password);
      return ADDON_STATUS_OK;
    }
    catch (...)
    {
      // Memory, or a thread that could not start: Kodi disables an add-on for good only for a
      // permanent failure, and creates it again at its next start after this one.
      return ADDON_STATUS_UNKNOWN;
    }
  }

private:
  const std::string m_login;
  const std::string m_password;
};
} // namespace

ADDONCREATOR(TavroAddon)
