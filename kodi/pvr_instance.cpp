// The PVR instance's identity, sign-in and tuning; its records are in pvr_records.cpp.
#include "pvr_instance.h"

#include <kodi/General.h>

#include "TavroTV.h"
#include "build_config.h"
#include "request_text.h"

namespace tavro_kodi
{
PvrInstance::PvrInstance(const kodi::addon::IInstanceInfo& instance)
    : CInstancePVRClient(instance),
      m_connection(
          kodi::addon::GetSettingString("login"), kodi::addon::GetSettingString("password"),
          [this](SignInOutcome outcome, tavro::Failure failure) { Report(outcome, failure); })
{
  m_askAgain = true;
  m_connection.KeepTrying();
}

void PvrInstance::Report(SignInOutcome outcome, tavro::Failure failure)
{
  const std::string host = tavro::ApiHost();
  switch (outcome)
  {
  case SignInOutcome::SignedIn:
    kodi::Log(ADDON_LOG_INFO, "Signed in to Tavro TV at %s", host.c_str());
    ConnectionStateChange(host, PVR_CONNECTION_STATE_CONNECTED, "");
    if (m_askAgain)
    {
      TriggerChannelGroupsUpdate();
      TriggerChannelUpdate();
    }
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
    kodi::Log(ADDON_LOG_WARNING, "Tavro TV at %s: %s at sign-in; trying again", host.c_str(),
              tavro::Describe(failure));
    ConnectionStateChange(host, PVR_CONNECTION_STATE_SERVER_UNREACHABLE, "");
    break;
  }
}

void PvrInstance::NoteChange(tavro::Failure failure)
{
  const std::string host = tavro::ApiHost();
  if (failure == tavro::Failure::None)
  {
    kodi::Log(ADDON_LOG_INFO, "Tavro TV at %s answers again", host.c_str());
    ConnectionStateChange(host, PVR_CONNECTION_STATE_CONNECTED, "");
    return;
  }
  kodi::Log(ADDON_LOG_WARNING, "Tavro TV at %s: %s", host.c_str(), tavro::Describe(failure));
  if (failure == tavro::Failure::Unreachable)
    ConnectionStateChange(host, PVR_CONNECTION_STATE_SERVER_UNREACHABLE, "");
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
  hostname = tavro::ApiHost();
  return PVR_ERROR_NO_ERROR;
}

PVR_ERROR PvrInstance::GetConnectionString(std::string& connection)
{
  connection = tavro::ApiHost();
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
        const std::string url = Noted(client.GetUrl(static_cast<int>(channel.GetUniqueId())));
        if (url.empty())
          return PVR_ERROR_SERVER_ERROR;
        properties.emplace_back(PVR_STREAM_PROPERTY_STREAMURL, url);
        properties.emplace_back(PVR_STREAM_PROPERTY_ISREALTIMESTREAM, "true");
        return PVR_ERROR_NO_ERROR;
      });
}
} // namespace tavro_kodi
