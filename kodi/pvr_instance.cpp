// The PVR instance's identity, sign-in and tuning; its records are in pvr_records.cpp.
#include "pvr_instance.h"

#include <kodi/General.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "TavroTV.h"
#include "build_config.h"
#include "no_stream_notice.h"
#include "old_settings.h"
#include "product_texts.h"
#include "request_text.h"
#include "shown_text.h"

namespace tavro_kodi
{
namespace
{
// The size of the field that holds a stream property's value, its terminating zero included.
constexpr size_t kStreamValueField = sizeof(PVR_NAMED_VALUE::strValue);

// The settings that Kodi adds to each configuration of an add-on itself, in Kodi 20 and 21 alike.
constexpr char kNameSetting[] = "kodi_addon_instance_name";
// Kodi's first configuration, the one that an upgrade from the add-on-wide settings gets.
constexpr uint32_t kFirstInstance = 1;
} // namespace

std::string Printed(const char* format, ...)
{
  char line[1024];
  va_list values;
  va_start(values, format);
  std::vsnprintf(line, sizeof line, format, values);
  va_end(values);
  return line;
}

// The settings are read at each creation: Kodi makes the instance anew once a save changed the
// login or password (SetInstanceSetting).
PvrInstance::PvrInstance(const kodi::addon::IInstanceInfo& instance)
    : CInstancePVRClient(instance), m_number(instance.GetNumber()), m_name(ReadName()),
      m_account((TakeOverOldSettings(), ReadAccount())),
      m_connection(m_account.login, m_account.password,
                   [this](ConnectionEvent event, tavro::Failure failure)
                   { Report(event, failure); }),
      m_readAhead([this] { return m_connection.Client(); },
                  [this](const std::string& line) { Log(ADDON_LOG_INFO, line); })
{
  if (m_account.login.empty() || m_account.password.empty())
  {
    Log(ADDON_LOG_WARNING, "No Tavro TV login or password in the account's settings yet");
    kodi::QueueNotification(QUEUE_WARNING, m_name, Shown(kEnterSettingsText));
    return;
  }
  if (!ClaimLogin())
    return;
  // No "connecting" state is told before the first sign-in ends: Kodi 20 ignores a client that
  // starts in that state until it is connected, and its PVR manager then waits, showing none of
  // the channels it stored, for as long as the service is out. Kodi's first calls wait for the
  // sign-in and the first catalogue, up to the start's deadline; a call that got an error
  // meanwhile, so that Kodi kept what it stored, has Kodi fetch again once they are in.
  m_connection.Start();
}

// The first configuration, which Kodi makes itself, has no name: one without gets the service's,
// with its number after the first, and keeps it, so that Kodi's dialog shows it too.
std::string PvrInstance::ReadName()
{
  std::string name = GetInstanceSettingString(kNameSetting);
  if (!name.empty())
    return name;
  name = tavro_frontend::kBackendName;
  if (m_number != kFirstInstance)
    name += " " + std::to_string(m_number);
  SetInstanceSettingString(kNameSetting, name);
  return name;
}

Account PvrInstance::ReadAccount()
{
  return Account{GetInstanceSettingString("login"), GetInstanceSettingString("password")};
}

// The releases before accounts kept the login and password in the add-on's own settings.xml,
// which Kodi no longer reads once the add-on has none of its own; the first configuration keeps
// Kodi's client id of then, and so its stored channels, and takes them over once. The file is
// then renamed, so that a login emptied on purpose later is not filled in again.
void PvrInstance::TakeOverOldSettings()
{
  if (m_number != kFirstInstance || !IsInstanceSettingUsingDefault("login") ||
      !IsInstanceSettingUsingDefault("password"))
    return;
  const std::string path = kodi::addon::GetUserPath("settings.xml");
  const Account old = ReadOldSettingsFile(path);
  if (old.login.empty() && old.password.empty())
    return;
  SetInstanceSettingString("login", old.login);
  SetInstanceSettingString("password", old.password);
  std::rename(path.c_str(), (path + ".taken").c_str());
  Log(ADDON_LOG_INFO, "Took over the login and password of the add-on's settings of before");
}

// Nothing is sent with a login that another account holds: a sign-in would end that account's
// session, whose next request would sign in again and end this one's, and so on.
bool PvrInstance::ClaimLogin()
{
  try
  {
    m_claim.emplace(LoginClaims::OfProcess(), m_account.login, m_number, m_name);
    return true;
  }
  catch (const LoginClaim::Taken& taken)
  {
    Log(ADDON_LOG_ERROR, Printed("Not signed in: the account \"%s\" signs in with the same login, "
                                 "and the service keeps one session per login",
                                 taken.by.c_str()));
    kodi::QueueNotification(QUEUE_ERROR, m_name, Shown(kSameLoginText, {taken.by}));
    return false;
  }
}

ADDON_STATUS PvrInstance::SetInstanceSetting(const std::string& settingName,
                                             const kodi::addon::CSettingValue& settingValue)
{
  const std::string* current = settingName == "login"      ? &m_account.login
                               : settingName == "password" ? &m_account.password
                                                           : nullptr;
  if (current != nullptr && settingValue.GetString() != *current)
    return ADDON_STATUS_NEED_RESTART;
  return ADDON_STATUS_OK;
}

void PvrInstance::Log(ADDON_LOG level, const std::string& line) const
{
  kodi::Log(level, "[%s] %s", m_name.c_str(), line.c_str());
}

void PvrInstance::Report(ConnectionEvent event, tavro::Failure failure)
{
  const std::string host = tavro::ApiHost();
  switch (event)
  {
  case ConnectionEvent::SignedIn:
    Log(ADDON_LOG_INFO, Printed("Signed in to Tavro TV at %s", host.c_str()));
    TellState(PVR_CONNECTION_STATE_CONNECTED);
    AskGuidesAgain();
    break;
  case ConnectionEvent::CatalogueTried:
    // Kodi's calls that waited for it are answered; only one that had an error instead needs
    // Kodi to fetch again, which would otherwise load every channel twice. A catalogue that
    // failed is asked for again once it is back.
    if (!m_catalogueFailing && m_connection.CatalogueCallFailed())
      AskChannelsAgain();
    break;
  case ConnectionEvent::CatalogueFailed:
    m_catalogueFailing = true;
    if (m_lastCatalogue.exchange(failure) != failure)
      Log(ADDON_LOG_WARNING,
          Printed("Tavro TV at %s gave no channels (%s); Kodi keeps those it has, and they are "
                  "asked for again",
                  host.c_str(),
                  failure == tavro::Failure::None ? "it has none" : tavro::Describe(failure)));
    break;
  case ConnectionEvent::Refused:
    // The first sign-in's refusal, or a renewal's once the password changed on the service's
    // site: told once, as nothing is sent again.
    Log(ADDON_LOG_ERROR, Printed("Tavro TV at %s refused the sign-in; change the login or "
                                 "password in the add-on's settings",
                                 host.c_str()));
    kodi::QueueNotification(QUEUE_ERROR, m_name, Shown(kLoginFailedText));
    TellState(PVR_CONNECTION_STATE_ACCESS_DENIED);
    break;
  case ConnectionEvent::NotSignedIn:
    if (m_lastSignIn.exchange(failure) != failure)
    {
      Log(ADDON_LOG_WARNING, Printed("Tavro TV at %s: %s at sign-in; trying again", host.c_str(),
                                     tavro::Describe(failure)));
      TellState(PVR_CONNECTION_STATE_SERVER_UNREACHABLE);
    }
    break;
  case ConnectionEvent::ServiceOut:
    Log(ADDON_LOG_WARNING,
        Printed("Tavro TV at %s cannot be reached; requests fail at once until it can again",
                host.c_str()));
    TellState(PVR_CONNECTION_STATE_SERVER_UNREACHABLE);
    break;
  case ConnectionEvent::ServiceBack:
    Log(ADDON_LOG_INFO, Printed("Tavro TV at %s can be reached again", host.c_str()));
    TellState(PVR_CONNECTION_STATE_CONNECTED);
    if (m_connection.CatalogueCallFailed())
      AskChannelsAgain();
    AskGuidesAgain();
    break;
  case ConnectionEvent::CatalogueBack:
    m_catalogueFailing = false;
    m_lastCatalogue = tavro::Failure::None;
    Log(ADDON_LOG_INFO, Printed("Tavro TV at %s gives its channels again", host.c_str()));
    m_connection.CatalogueCallFailed(); // Kodi fetches again whatever it was told
    AskChannelsAgain();
    AskGuidesAgain();
    break;
  }
}

// Kodi shows its own notification for each state and logs none: the debug log tells it.
void PvrInstance::TellState(PVR_CONNECTION_STATE state)
{
  const char* const name = state == PVR_CONNECTION_STATE_CONNECTED       ? "connected"
                           : state == PVR_CONNECTION_STATE_ACCESS_DENIED ? "access denied"
                                                                         : "unreachable";
  Log(ADDON_LOG_DEBUG, Printed("Kodi is told that Tavro TV is %s", name));
  ConnectionStateChange(tavro::ApiHost(), state, "");
}

// Kodi's update of the groups loads their channels too, its group of every channel first, in
// Kodi 20 and 21 alike: a channel update beside it would load every channel a second time.
void PvrInstance::AskChannelsAgain()
{
  TriggerChannelGroupsUpdate();
}

void PvrInstance::AskGuidesAgain()
{
  std::set<int> channels;
  {
    const std::lock_guard<std::mutex> lock(m_guidesMutex);
    channels.swap(m_guidesAgain);
  }
  for (const int channelUid : channels)
    TriggerEpgUpdate(static_cast<unsigned int>(channelUid));
}

void PvrInstance::LogChange(AnswerLog& answers, tavro::Failure failure)
{
  if (failure == tavro::Failure::Stopped || answers.last.exchange(failure) == failure)
    return;
  const std::string host = tavro::ApiHost();
  if (failure == tavro::Failure::None)
    Log(ADDON_LOG_INFO,
        Printed("Tavro TV at %s answers again, for %s", host.c_str(), answers.call));
  else
    Log(ADDON_LOG_WARNING, Printed("Tavro TV at %s: %s, for %s", host.c_str(),
                                   tavro::Describe(failure), answers.call));
}

// The system slept: the network may be back only now, and the waits of the tries are long.
PVR_ERROR PvrInstance::OnSystemWake()
{
  m_connection.Wake();
  return PVR_ERROR_NO_ERROR;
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

// The service's name, the same in every language.
PVR_ERROR PvrInstance::GetBackendName(std::string& name)
{
  name = tavro_frontend::kBackendName;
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
// as its query holds the viewer's token. Kodi keeps a property's value in a fixed field: an
// address that does not fit would be cut into one that does not exist. A tune that gets no
// address tells the user the channel and why, where Kodi's own dialog says neither.
PVR_ERROR
PvrInstance::GetChannelStreamProperties(const kodi::addon::PVRChannel& channel,
                                        std::vector<kodi::addon::PVRStreamProperty>& properties)
{
  try
  {
    const std::shared_ptr<TavroTV> client = m_connection.ClientFor(Needs::SignIn);
    const std::optional<AddonText> notice =
        client ? Tune(*client, channel, properties) : NoStreamNotice(m_connection.Absence());
    if (!notice && !properties.empty())
      return PVR_ERROR_NO_ERROR;
    if (notice)
      TellNoStream(channel, *notice);
    return PVR_ERROR_SERVER_ERROR;
  }
  catch (...)
  {
    return PVR_ERROR_FAILED; // what was handed over so far must not pass for the whole
  }
}

// Kodi opens a stream of a kind it was told at once; one of no kind it first reads a while to
// find out, on a connection of its own, and then opens again.
std::optional<AddonText> PvrInstance::Tune(TavroTV& client, const kodi::addon::PVRChannel& channel,
                                           std::vector<kodi::addon::PVRStreamProperty>& properties)
{
  const unsigned int channelUid = channel.GetUniqueId();
  m_readAhead.Playing();
  const tavro::Outcome<StreamAddress> address = client.GetUrl(static_cast<int>(channelUid));
  LogChange(m_streamAnswers, address.failure);
  m_connection.Note(address.failure);
  const std::string& url = address.value.url;
  if (url.empty())
    return NoStreamNotice(address.failure);
  if (url.size() >= kStreamValueField)
  {
    Log(ADDON_LOG_ERROR,
        Printed("Tavro TV gave channel %u a stream address of %zu bytes, more than Kodi "
                "holds (%zu); it is not played",
                channelUid, url.size(), kStreamValueField - 1));
    return kNoStreamTooLongText;
  }
  properties.emplace_back(PVR_STREAM_PROPERTY_STREAMURL, url);
  properties.emplace_back(PVR_STREAM_PROPERTY_ISREALTIMESTREAM, "true");
  // A radio channel's stream gets no type: told video/mp2t for one, Kodi 20.1 then starts no
  // picture of the TV channel tuned while it plays (no Player.OnAVStart, the watching table's
  // radio row and the TV row after it).
  if (address.value.kind == StreamKind::TransportStream && !channel.GetIsRadio())
    properties.emplace_back(PVR_STREAM_PROPERTY_MIMETYPE, "video/mp2t");
  return std::nullopt;
}

// Headed by the account's name, as every text of one account; the channel's name as Kodi shows
// it leads the message.
void PvrInstance::TellNoStream(const kodi::addon::PVRChannel& channel, const AddonText& notice)
{
  kodi::QueueNotification(QUEUE_ERROR, m_name, Shown(notice, {channel.GetChannelName()}));
}
} // namespace tavro_kodi
