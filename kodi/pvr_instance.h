// The PVR client instance that Kodi creates: one service client's channels, guide and streams.
#pragma once

#include <kodi/addon-instance/PVR.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "account.h"
#include "channel_list.h"
#include "connection.h"
#include "guide_read_ahead.h"
#include "login_claims.h"
#include "no_stream_notice.h"

namespace tavro_kodi
{
// The text of a printf format with its values.
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One account: Kodi creates an instance for each of the add-on's configurations, each with its own
// settings, client, connection and background work.
class PvrInstance : public kodi::addon::CInstancePVRClient
{
public:
  // Reads the account's name, login and password from its settings as they are now (the first
  // account takes over those of the add-on-wide settings of the releases before accounts), then
  // signs in on the connection's thread, so that Kodi's PVR start goes on at once. Throws
  // std::system_error when the thread cannot start.
  //
  // An account without a login or password, or with the login of another live account, signs
  // in not at all, tells why, and answers every call with an error at once. It lives all the
  // same: Kodi tells a save of an account's settings to its live instance alone, whose answer
  // has Kodi make it anew with them.
  explicit PvrInstance(const kodi::addon::IInstanceInfo& instance);

  // A save of the account's settings: a changed login or password needs the instance made anew.
  ADDON_STATUS SetInstanceSetting(const std::string& settingName,
                                  const kodi::addon::CSettingValue& settingValue) override;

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
  PVR_ERROR OnSystemWake() override;
  PVR_ERROR
  GetChannelStreamProperties(const kodi::addon::PVRChannel& channel,
                             std::vector<kodi::addon::PVRStreamProperty>& properties) override;

private:
  // The account's name in Kodi.
  std::string ReadName();
  // The account's settings.
  Account ReadAccount();
  // The first account's settings, when it has none yet, from the add-on-wide file of before.
  void TakeOverOldSettings();
  // Holds the login for this instance; false, told, when another account holds it.
  bool ClaimLogin();
  // A line of Kodi's log, headed by the account's name.
  void Log(ADDON_LOG level, const std::string& line) const;
  // Tells Kodi, its log and, for a refusal, the user; has Kodi fetch again what failed.
  void Report(ConnectionEvent event, tavro::Failure failure);
  // Has Kodi fetch again, once, the guide of each channel whose guide failed while the service was
  // out, when it is back: Kodi would otherwise wait for its next guide update, hours later.
  void AskGuideAgainLater(int channelUid);
  void AskGuidesAgain();
  // Asks the service for the channel's stream, and fills in its properties; else why not, told
  // to the user unless none (the add-on is going, or the address was handed over).
  std::optional<AddonText> Tune(TavroTV& client, const kodi::addon::PVRChannel& channel,
                                std::vector<kodi::addon::PVRStreamProperty>& properties);
  // Tells the user that a tune of the channel got no stream, and why.
  void TellNoStream(const kodi::addon::PVRChannel& channel, const AddonText& notice);
  // Tells Kodi the state of the service: connected, unreachable or access denied.
  void TellState(PVR_CONNECTION_STATE state);
  // Has Kodi load its channels and groups again, once.
  void AskChannelsAgain();
  // How the service's answers to one kind of call go, as the log last heard of them.
  struct AnswerLog
  {
    const char* call; // e.g. "the guide"
    std::atomic<tavro::Failure> last{tavro::Failure::None};
  };
  // The log hears when the answers of the kind change, lost or back, or dropped for their bounds
  // or time: once at the change, not at every request. A cut exchange says nothing.
  void LogChange(AnswerLog& answers, tavro::Failure failure);
  // Runs a request with the client: none while not signed in or while the service is out, and
  // no exception goes back to Kodi, which would end its process. A call during the start waits
  // for what it needs of it (Connection::ClientFor).
  template <Needs needs = Needs::SignIn, typename Request>
  PVR_ERROR WithClient(Request request) noexcept;
  // Runs a request with a catalogue that holds channels (pvr_records.cpp).
  template <typename Read> PVR_ERROR WithCatalogue(Read read) noexcept;

  // The answers of Kodi's calls that make an exchange; a request of any thread may change them.
  AnswerLog m_guideAnswers{"the guide"};
  AnswerLog m_streamAnswers{"a stream address"};
  // The last sign-in and catalogue reasons told, so that the log hears each failed try's reason
  // once.
  std::atomic<tavro::Failure> m_lastSignIn{tavro::Failure::None};
  std::atomic<tavro::Failure> m_lastCatalogue{tavro::Failure::None};
  // Set while the catalogue's tries fail, from the first try's failure to its channels back.
  std::atomic<bool> m_catalogueFailing{false};
  // The channels whose guide request failed while the service was out or not signed in.
  std::mutex m_guidesMutex;
  std::set<int> m_guidesAgain;
  const unsigned m_number;  // Kodi's number of the account: 1, 2, ...
  const std::string m_name; // Kodi's name of the account, which every text of it shows
  const Account m_account;
  std::optional<LoginClaim> m_claim; // the login, held while the instance signs in with it
  // Declared last: its thread, which reports to the members above, ends before they go.
  Connection m_connection;
  // The next channels' guides, fetched with the connection's client: its threads end first.
  GuideReadAhead m_readAhead;
};

template <Needs needs, typename Request> PVR_ERROR PvrInstance::WithClient(Request request) noexcept
{
  try
  {
    const std::shared_ptr<TavroTV> client = m_connection.ClientFor(needs);
    return client ? request(*client) : PVR_ERROR_SERVER_ERROR;
  }
  catch (...)
  {
    return PVR_ERROR_FAILED; // what was handed over so far must not pass for the whole
  }
}

} // namespace tavro_kodi
