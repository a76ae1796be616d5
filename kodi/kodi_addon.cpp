// The add-on that Kodi loads: it makes PVR instances, which read the settings as they are at each
// creation, and has Kodi start the instance anew when a save changes the login or password.
#include <kodi/AddonBase.h>
#include <kodi/General.h>

#include <mutex>

#include "pvr_instance.h"
#include "shown_text.h"

namespace
{
class TavroAddon : public kodi::addon::CAddonBase
{
public:
  // Kodi calls this once for each setting of a save, changed or not: only a value that differs
  // from what the last creation read needs a restart, which signs in with it.
  ADDON_STATUS SetSetting(const std::string& settingName,
                          const kodi::addon::CSettingValue& settingValue) override
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const std::string* current = settingName == "login"      ? &m_read.login
                                 : settingName == "password" ? &m_read.password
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
    try
    {
      tavro_kodi::PvrInstance* created = new tavro_kodi::PvrInstance(instance);
      Remember(created->UsedAccount());
      hdl = created;
      return ADDON_STATUS_OK;
    }
    catch (const tavro_kodi::PvrInstance::NeedSettings& missing)
    {
      // The instance's base already handed Kodi its address, which is gone now.
      hdl = nullptr;
      Remember(missing.read);
      // Kodi shows nothing of its own for this status at an instance's creation.
      kodi::Log(ADDON_LOG_WARNING, "No Tavro TV login or password in the add-on's settings yet");
      kodi::QueueNotification(QUEUE_WARNING, "", tavro_kodi::Shown(tavro_kodi::kEnterSettingsText));
      return ADDON_STATUS_NEED_SETTINGS;
    }
    catch (...)
    {
      // Memory, or a thread that could not start: Kodi disables an add-on for good only for a
      // permanent failure, and creates it again at its next start after this one.
      hdl = nullptr;
      return ADDON_STATUS_UNKNOWN;
    }
  }

private:
  void Remember(const tavro_kodi::Account& read)
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_read = read;
  }

  std::mutex m_mutex; // guards m_read: Kodi saves settings and creates instances on its threads
  tavro_kodi::Account m_read; // what the last creation read
};
} // namespace

ADDONCREATOR(TavroAddon)
