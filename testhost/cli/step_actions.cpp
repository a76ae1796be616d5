// What each pvr-host step does with the host, and what it reports.
#include "step_actions.h"

#include <cstring>
#include <ctime>
#include <stdexcept>

#include "code_names.h"
#include "fixed_now.h"
#include "json_text.h"
#include "steps.h"

namespace pvrhost_cli
{
using namespace xbmc;

namespace
{
std::string Number(long long value)
{
  return std::to_string(value);
}
std::string Boolean(bool value)
{
  return value ? "true" : "false";
}

// Checks a function pointer from the add-on's tables before it is called, since calling a null one
// would crash the host. It hands the slot back, so a caller can check and call in one expression;
// name goes into the error text.
template <typename Slot> Slot Need(Slot slot, const char* name)
{
  if (slot == nullptr)
    throw std::runtime_error(std::string("the add-on gives no ") + name);
  return slot;
}

// Runs one record request and reports its result and the records in the order handed.
template <typename Record, typename Request>
Outcome Records(Request request, std::string (*toJson)(const Record&))
{
  std::vector<Record> records;
  Outcome outcome;
  const int result = request(records);
  outcome.result = Number(result);
  outcome.meaning = PvrErrorName(result);
  outcome.hasRecords = true;
  // The records are reported whatever the result says, so those handed over before an error still
  // show beside the error's name.
  for (const Record& record : records)
    outcome.records.push_back(toJson(record));
  return outcome;
}

// json must already be valid JSON text, such as null, true, a number or a string that JsonString
// has quoted; nothing here quotes or escapes it. meaning is plain text for a reader.
Outcome Result(const std::string& json, const std::string& meaning = "")
{
  Outcome outcome;
  outcome.result = json;
  outcome.meaning = meaning;
  return outcome;
}

Outcome AddonStatus(int status)
{
  return Result(Number(status), AddonStatusName(status));
}

// The capability flags as the add-on left them: a byte that is neither 0 nor 1 shows as its
// number, so that a flag the add-on forgot to set is seen.
std::string CapabilitiesJson(const PVR_ADDON_CAPABILITIES& caps)
{
  // Names go with bytes by position, so their order must follow the order of the struct's members.
  static const char* const names[] = {"providesGuide",
                                      "providesTV",
                                      "providesRadio",
                                      "supportsRecordings",
                                      "supportsTimers",
                                      "supportsChannelGroups",
                                      "supportsChannelScan",
                                      "readsInputStream",
                                      "demultiplexes",
                                      "supportsRecordingFolders",
                                      "supportsRecordingPlayCount",
                                      "supportsLastPlayedPosition"};
  // Stops the build if the struct's size changes, because the copy and the loop below both count
  // on exactly twelve bytes.
  static_assert(sizeof(PVR_ADDON_CAPABILITIES) == 12, "twelve one-byte flags");
  unsigned char bytes[12];
  // The raw bytes are copied out because reading a bool that holds something other than 0 or 1 is
  // undefined in C++.
  std::memcpy(bytes, &caps, sizeof(bytes));
  JsonObject json;
  // A byte of 1 prints true and 0 prints false, while one still holding the 0xA5 that Info filled
  // in prints 165.
  for (int i = 0; i < 12; ++i)
    json.Raw(names[i], bytes[i] <= 1 ? Boolean(bytes[i] == 1) : Number(bytes[i]));
  return json.Str();
}

// Gathers the add-on's versions, names and capabilities into one JSON object. Each slot goes
// through Need, so a single missing function throws and the step yields no partial object.
Outcome Info(pvrhost::Host& host)
{
  const PVRClient& t = host.Table();
  const pvrhost::EntryPoints& e = host.Entries();
  PVR_ADDON_CAPABILITIES caps;
  // Fills the struct with a value that is neither 0 nor 1 before the add-on sees it; zeroing it
  // instead would make a forgotten flag look like a deliberate false.
  std::memset(&caps, 0xA5, sizeof(caps));
  const int capsResult = Need(t.GetAddonCapabilities, "GetAddonCapabilities")(&caps);
  JsonObject info;
  info.Text("pvrApiVersion", Need(t.GetPVRAPIVersion, "GetPVRAPIVersion")())
      .Text("minPvrApiVersion", Need(t.GetMininumPVRAPIVersion, "GetMininumPVRAPIVersion")())
      .Text("guiApiVersion", Need(e.guiApiVersion, "GetGUIAPIVersion")())
      .Text("minGuiApiVersion", Need(e.minGuiApiVersion, "GetMininumGUIAPIVersion")())
      .Text("backendName", Need(t.GetBackendName, "GetBackendName")())
      .Text("backendVersion", Need(t.GetBackendVersion, "GetBackendVersion")())
      .Text("connectionString", Need(t.GetConnectionString, "GetConnectionString")())
      .Raw("capabilities", CapabilitiesJson(caps));
  Outcome outcome = Result(info.Str());
  // The object already takes the place of the result, so the code that GetAddonCapabilities
  // returned travels as an extra, with its name under the same key in extraMeanings.
  outcome.extra.emplace_back("capabilitiesResult", Number(capsResult));
  outcome.extraMeanings["capabilitiesResult"] = PvrErrorName(capsResult);
  return outcome;
}

// Turns the outcome of a fixed call into JSON according to the kind of its return type. A kind
// without a case of its own prints as a number.
std::string FixedResultJson(const pvrhost::CallOutcome& call)
{
  switch (call.kind)
  {
  case pvrhost::ResultKind::Void:
    return "null";
  case pvrhost::ResultKind::Bool:
    return Boolean(call.value != 0);
  case pvrhost::ResultKind::Pointer:
    // Tells only whether the pointer is null, since an address can differ from run to run and
    // would make two reports of the same behaviour unequal.
    return call.value != 0 ? "\"non-null\"" : "null";
  default:
    return Number(call.value);
  }
}
} // namespace

std::string ChannelJson(const pvrhost::ChannelRecord& r)
{
  return JsonObject()
      .Number("uniqueId", r.uniqueId)
      .Bool("isRadio", r.isRadio)
      .Number("channelNumber", r.channelNumber)
      .Text("channelName", r.channelName)
      .Text("streamUrl", r.streamUrl)
      .Text("iconPath", r.iconPath)
      .Text("inputFormat", r.inputFormat)
      .Number("encryptionSystem", r.encryptionSystem)
      .Bool("isHidden", r.isHidden)
      .Bool("otherMembersZero", r.otherMembersZero)
      .Str();
}

std::string GroupJson(const pvrhost::GroupRecord& r)
{
  return JsonObject()
      .Text("groupName", r.groupName)
      .Bool("isRadio", r.isRadio)
      .Bool("otherMembersZero", r.otherMembersZero)
      .Str();
}

std::string MemberJson(const pvrhost::MemberRecord& r)
{
  return JsonObject()
      .Text("groupName", r.groupName)
      .Number("channelUniqueId", r.channelUniqueId)
      .Number("channelNumber", r.channelNumber)
      .Bool("otherMembersZero", r.otherMembersZero)
      .Str();
}

std::string EpgJson(const pvrhost::EpgRecord& r)
{
  JsonObject json;
  json.Number("broadcastId", r.broadcastId);
  // A null title and an empty one are different answers from the add-on, so null is written as
  // JSON null and the empty title as a string.
  if (r.titleIsNull)
    json.Null("title");
  else
    json.Text("title", r.title);
  return json.Number("channelNumber", r.channelNumber)
      .Number("startTime", r.startTime)
      .Number("endTime", r.endTime)
      .Bool("otherMembersZero", r.otherMembersZero)
      .Str();
}

// Like the other functions here that return an Action, this one calls nothing on the host yet; the
// work happens when the returned callable is given a host.
Action CreateAction()
{
  return [](pvrhost::Host& host)
  {
    const int status = host.Create();
    Outcome outcome = AddonStatus(status);
    // The status is kept as a number too, beside its JSON text in result; no other action in this
    // file sets createStatus.
    outcome.createStatus = status;
    return outcome;
  };
}

Action StatusAction()
{
  return [](pvrhost::Host& host) { return AddonStatus(host.Status()); };
}

Action DestroyAction()
{
  return [](pvrhost::Host& host)
  {
    // The call gives no status to report, so the result is a constant null.
    host.Destroy();
    return Result("null", "done; ADDON_Destroy answers nothing");
  };
}

Action InfoAction()
{
  // Info already takes a host and returns an Outcome, so it serves as the action without a lambda
  // around it.
  return Info;
}

Action HasSettingsAction()
{
  return [](pvrhost::Host& host) { return Result(Boolean(host.HasSettings())); };
}

Action GetSettingsAction()
{
  return [](pvrhost::Host& host)
  {
    // A place holding a known pointer value: the add-on offers no settings and must not write it.
    ADDON_StructSetting** const pattern = reinterpret_cast<ADDON_StructSetting**>(0xA5A5A5A5);
    // The call gets the address of this variable, and comparing it with pattern afterwards shows
    // whether the add-on wrote there. The made-up pointer is compared but must not be
    // dereferenced.
    ADDON_StructSetting** place = pattern;
    const unsigned count = host.GetSettings(&place);
    Outcome outcome = Result(Number(count), count == 0 ? "no settings handed over" : "settings");
    outcome.extra.emplace_back("untouched", Boolean(place == pattern));
    outcome.extraMeanings["untouched"] = place == pattern
                                             ? "the add-on left the host's pointer as it was"
                                             : "the add-on wrote the host's pointer";
    return outcome;
  };
}

Action SetSettingAction(const std::string& name, const std::string& value)
{
  // Captures copies of both strings, because the action can run after the caller's own are gone;
  // the c_str() pointers then stay valid throughout the call.
  return [name, value](pvrhost::Host& host)
  { return AddonStatus(host.SetSetting_Addon(name.c_str(), value.c_str())); };
}

Action ChannelsAmountAction()
{
  return [](pvrhost::Host& host) { return Result(Number(host.ChannelsAmount())); };
}

Action GroupsAmountAction()
{
  return [](pvrhost::Host& host) { return Result(Number(host.GroupsAmount())); };
}

Action ChannelsAction(bool radio)
{
  // radio is copied into the action, which may outlive this function. The inner lambda can capture
  // by reference because Records calls it before returning.
  return [radio](pvrhost::Host& host)
  {
    return Records<pvrhost::ChannelRecord>([&](std::vector<pvrhost::ChannelRecord>& out)
                                           { return host.Channels(radio, out); },
                                           ChannelJson);
  };
}

Action GroupsAction(bool radio)
{
  return [radio](pvrhost::Host& host)
  {
    return Records<pvrhost::GroupRecord>(
        [&](std::vector<pvrhost::GroupRecord>& out) { return host.Groups(radio, out); }, GroupJson);
  };
}

Action MembersAction(const std::string& group)
{
  return [group](pvrhost::Host& host)
  {
    return Records<pvrhost::MemberRecord>([&](std::vector<pvrhost::MemberRecord>& out)
                                          { return host.Members(group, out); },
                                          MemberJson);
  };
}

Action GuideAction(int channel, const std::string& start, const std::string& end)
{
  // Keeps the two times as text and resolves them when the step runs, so a relative time counts
  // from that moment and not from when the steps were read.
  return [channel, start, end](pvrhost::Host& host)
  {
    // One reading of the clock serves both ends; with two readings, a second ticking over between
    // them could change the length of a relative span.
    const long long now = Now();
    long long from = 0;
    long long to = 0;
    ParseTime(start, now, from);
    ParseTime(end, now, to);
    return Records<pvrhost::EpgRecord>([&](std::vector<pvrhost::EpgRecord>& out)
                                       { return host.Guide(channel, from, to, out); },
                                       EpgJson);
  };
}

Action StreamAction(int channel)
{
  return [channel](pvrhost::Host& host)
  {
    const std::optional<std::string> address = host.Stream(channel);
    // No address becomes JSON null, while an empty address is still a value and goes through
    // JsonString as a string.
    return Result(address ? JsonString(*address) : "null");
  };
}

Action FixedCallAction(const pvrhost::FixedCall& call)
{
  // Captures the call by reference, not as a copy, so the FixedCall given here must outlive the
  // action.
  return [&call](pvrhost::Host& host)
  {
    const pvrhost::CallOutcome outcome = call.invoke(host.Table());
    Outcome reported = Result(FixedResultJson(outcome));
    // The name of a PVR error is added just for calls whose number is such a code; for another
    // call, a count for example, it would mislead.
    if (call.answersPvrError)
      reported.meaning = PvrErrorName(outcome.value);
    reported.extra.emplace_back("untouched", Boolean(outcome.untouched));
    return reported;
  };
}
} // namespace pvrhost_cli
