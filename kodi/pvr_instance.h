// The PVR client instance that Kodi creates: one service client's channels, guide and streams.
#pragma once

#include <kodi/addon-instance/PVR.h>

#include <memory>
#include <string>

#include "connection.h"

namespace tavro_kodi
{
class PvrInstance : public kodi::addon::CInstancePVRClient
{
public:
  // Signs in with the add-on's settings before it returns; see Connection for the retries.
  explicit PvrInstance(const kodi::addon::IInstanceInfo& instance);

  PVR_ERROR GetCapabilities(kodi::addon::PVRCapabilities& capabilities) override;
  PVR_ERROR GetBackendName(std::string& name) override;
  PVR_ERROR GetBackendVersion(std::string& version) override;
  PVR_ERROR GetBackendHostname(std::string& hostname) override;
  PVR_ERROR GetConnectionString(std::string& connection) override;

  PVR_ERROR GetChannelsAmount(int& amount) override;
  PVR_ERROR GetChannels(bool radio, kodi::addon::PVRChannelsResultSet& results) override;
  PVR_ERROR GetChannelGroupsAmount(int& amount) override;
  PVR_ERROR GetChannelGroups(bool radio, kodi::addon::PVRChannelGroupsResultSet& results) override;
  PVR_ERROR GetChannelGroupMembers(const kodi::addon::PVRChannelGroup& group,
                                   kodi::addon::PVRChannelGroupMembersResultSet& results) override;
  PVR_ERROR GetEPGForChannel(int channelUid, time_t start, time_t end,
                             kodi::addon::PVREPGTagsResultSet& results) override;
  PVR_ERROR
  GetChannelStreamProperties(const kodi::addon::PVRChannel& channel,
                             std::vector<kodi::addon::PVRStreamProperty>& properties) override;

private:
  // Tells Kodi, its log and, for a refusal, the user.
  void Report(SignInOutcome outcome);
  // Runs a request with the client: none while not signed in, and no exception goes back to
  // Kodi, which would end its process.
  template <typename Request> PVR_ERROR WithClient(Request request) const noexcept;

  Connection m_connection;
};

template <typename Request> PVR_ERROR PvrInstance::WithClient(Request request) const noexcept
{
  try
  {
    const std::shared_ptr<TavroTV> client = m_connection.Client();
    return client ? request(*client) : PVR_ERROR_SERVER_ERROR;
  }
  catch (...)
  {
    return PVR_ERROR_FAILED; // what was handed over so far must not pass for the whole
  }
}
} // namespace tavro_kodi
