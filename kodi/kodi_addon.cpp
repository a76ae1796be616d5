// The add-on that Kodi loads: it makes PVR instances, and a changed setting makes Kodi start it
// anew, which signs in with the new values.
#include <kodi/AddonBase.h>

#include "pvr_instance.h"

namespace
{
class TavroAddon : public kodi::addon::CAddonBase
{
public:
  TavroAddon() = default;

  ADDON_STATUS SetSetting(const std::string& /*settingName*/,
                          const kodi::addon::CSettingValue& /*settingValue*/) override
  {
    return ADDON_STATUS_NEED_RESTART;
  }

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
    catch (...)
    {
      return ADDON_STATUS_PERMANENT_FAILURE; // memory, or a thread that could not start
    }
  }
};
} // namespace

ADDONCREATOR(TavroAddon)
