// The add-on shell: the lifecycle entry points and the process-wide objects.
#include "addon.h"

#include <cstring>
#include <vector>

#include "TavroTV.h"
#include "product_texts.h"
#include "xbmc_addon_dll.h"

ADDON::CHelper_libXBMC_addon* g_xbmc = nullptr;
CHelper_libXBMC_pvr* g_pvr = nullptr;
TavroTV* g_tavroTV = nullptr;

namespace
{
void DeleteHelpers()
{
  delete g_pvr;
  g_pvr = nullptr;
  delete g_xbmc;
  g_xbmc = nullptr;
}

// The setting's value, or empty when the host does not supply it. The host copies the value
// whole, whatever its length, into a buffer on the heap: one far larger than any typed setting,
// which would not fit a media center thread's stack on every platform.
std::string ReadSetting(const char* name, std::vector<char>& buffer)
{
  if (!g_xbmc->GetSetting(name, buffer.data()))
    return std::string();
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

ADDON_STATUS CreateAddon(void* callbacks)
{
  g_xbmc = new ADDON::CHelper_libXBMC_addon;
  if (!g_xbmc->RegisterMe(callbacks))
  {
    DeleteHelpers();
    return ADDON_STATUS_PERMANENT_FAILURE;
  }
  g_pvr = new CHelper_libXBMC_pvr;
  if (!g_pvr->RegisterMe(callbacks))
  {
    DeleteHelpers();
    return ADDON_STATUS_PERMANENT_FAILURE;
  }
  std::vector<char> buffer(ADDON::CHelper_libXBMC_addon::kSettingBufferSize);
  const std::string login = ReadSetting("login", buffer);
  const std::string password = ReadSetting("password", buffer);
  try
  {
    g_tavroTV = new TavroTV(login, password);
  }
  catch (const AuthFailedException&)
  {
    g_xbmc->QueueNotification(ADDON::QUEUE_ERROR, tavro_frontend::kLoginFailed);
    DeleteHelpers();
    return ADDON_STATUS_PERMANENT_FAILURE;
  }
  return ADDON_STATUS_OK;
}
} // namespace

extern "C"
{
  ADDON_STATUS ADDON_Create(void* callbacks, void* /*props*/)
  {
    try
    {
      return CreateAddon(callbacks);
    }
    catch (...)
    {
      // Anything but a refused sign-in (memory, most likely) also ends in "not created".
      DeleteHelpers();
      return ADDON_STATUS_PERMANENT_FAILURE;
    }
  }

  ADDON_STATUS ADDON_GetStatus(void)
  {
    return ADDON_STATUS_OK;
  }

  void ADDON_Destroy(void)
  {
    delete g_xbmc;
    g_xbmc = nullptr;
    delete g_pvr;
    g_pvr = nullptr;
    delete g_tavroTV; // signs out
    g_tavroTV = nullptr;
  }

  bool ADDON_HasSettings(void)
  {
    return false;
  }

  unsigned int ADDON_GetSettings(ADDON_StructSetting*** /*sSet*/)
  {
    return 0;
  }

  // A changed login or password reaches the service when the host creates the add-on anew.
  ADDON_STATUS ADDON_SetSetting(const char* /*settingName*/, const void* /*settingValue*/)
  {
    return ADDON_STATUS_OK;
  }

  void ADDON_FreeSettings(void) {}

  void ADDON_Stop(void) {}

  void ADDON_Announce(const char* /*flag*/, const char* /*sender*/, const char* /*message*/,
                      const void* /*data*/)
  {
  }
}
