// The add-on that Kodi loads: it makes a PVR instance for each of the add-on's configurations,
// one account each, which reads its settings as they are at each creation.
#include <kodi/AddonBase.h>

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
    catch (...)
    {
      // Memory, or a thread that could not start: Kodi disables an add-on for good only for a
      // permanent failure, and creates it again at its next start after this one. The
      // instance's base handed Kodi its address in the very field that hdl names: it is gone.
      hdl = nullptr;
      return ADDON_STATUS_UNKNOWN;
    }
  }
};
} // namespace

ADDONCREATOR(TavroAddon)
