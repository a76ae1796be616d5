// The add-on that Kodi loads: it makes a PVR instance for each of the add-on's configurations,
// one account each, which reads its settings as they are at each creation.
#include <kodi/AddonBase.h>
#include <kodi/General.h>

#include "kodi_texts.h"
#include "product_texts.h"
#include "pvr_instance.h"

namespace
{
class TavroAddon : public kodi::addon::CAddonBase
{
public:
  ADDON_STATUS CreateInstance(const kodi::addon::IInstanceInfo& instance,
                              KODI_ADDON_INSTANCE_HDL& hdl) override
  {
    if (!instance.IsType(ADDON_INSTANCE_PVR))
      return ADDON_STATUS_UNKNOWN;
    try
    {
      hdl = new tavro_kodi::PvrInstance(instance);
      return ADDON_STATUS_OK;
    }
    catch (const tavro_kodi::PvrInstance::NeedSettings& missing)
    {
      // The instance's base handed Kodi its address before the settings were read, in the
      // very field that hdl names: that address is gone now.
      hdl = nullptr;
      // Kodi shows nothing of its own for this status at an instance's creation.
      kodi::Log(ADDON_LOG_WARNING,
                "[%s] No Tavro TV login or password in the account's settings yet",
                missing.name.c_str());
      kodi::QueueNotification(QUEUE_WARNING, missing.name, tavro_frontend::kEnterSettings);
      return ADDON_STATUS_NEED_SETTINGS;
    }
    catch (const tavro_kodi::PvrInstance::SameLogin& same)
    {
      hdl = nullptr;
      // Nothing is sent: a sign-in would end the session of the account that holds the login,
      // whose next request would sign in again and end this one's, and so on.
      kodi::Log(ADDON_LOG_ERROR,
                "[%s] Not signed in: the account \"%s\" signs in with the same login, and the "
                "service keeps one session per login",
                same.name.c_str(), same.other.c_str());
      kodi::QueueNotification(QUEUE_ERROR, same.name,
                              tavro_kodi::Printed(tavro_kodi::kSameLogin, same.other.c_str()));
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
};
} // namespace

ADDONCREATOR(TavroAddon)
