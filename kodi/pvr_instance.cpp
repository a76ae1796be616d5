// The PVR instance's identity, sign-in and tuning; its records are in pvr_records.cpp.
#include "pvr_instance.h"

#include <kodi/General.h>

#include "TavroTV.h"
#include "build_config.h"

namespace tavro_kodi
{
namespace
{
// The service's host, as the API's base address names it.
std::string ServiceHost()
{
  const std::string_view base = TAVRO_API_BASE_URL;
  const size_t scheme = base.find("://");
  const std::string_view rest = scheme == std::string_view::npos ? base : base.substr(scheme + 3);
  return std::string(rest.substr(0, rest.find_first_of(":/")));
}
} // namespace

PvrInstance::PvrInstance(const kodi::addon::IInstanceInfo& instance)
    : CInstancePVRClient(instance), m_connection(kodi::addon::GetSettingString("login"),
                                                 kodi::addon::GetSettingString("password"),
                                                 [this](SignInOutcome outcome) { Report(outcome); })
{
}

void PvrInstance::Report(SignInOutcome outcome)
{
  const std::string host = ServiceHost();
  switch (outcome)
  {
  case SignInOutcome::SignedIn:
    kodi::Log(ADDON_LOG_INFO, "Signed in to Tavro TV at %s", host.c_str());
    ConnectionStateChange(host, PVR_CONNECTION_STATE_CONNECTED, "");
    break;
  case SignInOutcome::Refused:
    kodi::Log(ADDON_LOG_ERROR,
              "Tavro TV at %s refused the sign-in; change the login or "
              "password in the add-on's settings",
              host.c_str());
    kodi::QueueNotification(QUEUE_ERROR, "", "Login to Tavro TV failed.");
    ConnectionStateChange(host, PVR_CONNECTION_STATE_ACCESS_DENIED, "");
    break;
  case SignInOutcome::Unreachable:
    kodi::Log(ADDON_LOG_WARNING, "Tavro TV at %s cannot be reached; trying again", host.c_str());
    ConnectionStateChange(host, PVR_CONNECTION_STATE_SERVER_UNREACHABLE, "");
    break;
  }
}

PVR_ERROR PvrInstance::GetCapabilities(kodi::addon::PVRCapabilities& capabilities)
{
  capabilities.SetSupportsEPG(true);
  capabilities.SetSupportsTV(true);
  capabilities.SetSupportsRadio(true);
  capabilities.SetSupportsChannelGroups(true);
  // Kodi plays the address that GetChannelStreamProperties hands over itself.
  capabilities.SetHandlesInputStream(false);
  capabilities.SetHandlesDemuxing(false);
  return PVR_ERROR_NO_ERROR;
}

PVR_ERROR PvrInstance::GetBackendName(std::string& name)
{
  name = "Tavro TV";
  return PVR_ERROR_NO_ERROR;
}

PVR_ERROR PvrInstance::GetBackendVersion(std::string& version)
{
  version = TAVRO_VERSION;
  return PVR_ERROR_NO_ERROR;
}

PVR_ERROR PvrInstance::GetBackendHostname(std::string& hostname)
{
  hostname = ServiceHost();
  return PVR_ERROR_NO_ERROR;
}

PVR_ERROR PvrInstance::GetConnectionString(std::string& connection)
{
  connection = ServiceHost();
  return PVR_ERROR_NO_ERROR;
}

// Asked at every tuning, since the service's addresses do not last; the address is never logged,
// as its query holds the viewer's token.
PVR_ERROR
PvrInstance::GetChannelStreamProperties(const kodi::addon::PVRChannel& channel,
                                        std::vector<kodi::addon::PVRStreamProperty>& properties)
{
  return WithClient(
      [&](TavroTV& client)
      {
        const std::string url = client.GetUrl(static_cast<int>(channel.GetUniqueId()));
        if (url.empty())
          return PVR_ERROR_SERVER_ERROR;
        properties.emplace_back(PVR_STREAM_PROPERTY_STREAMURL, url);
        properties.emplace_back(PVR_STREAM_PROPERTY_ISREALTIMESTREAM, "true");
        return PVR_ERROR_NO_ERROR;
      });
}
} // namespace tavro_kodi
