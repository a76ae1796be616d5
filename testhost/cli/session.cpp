// The session step: what the media center does with a PVR client from its start to its end.
#include "session.h"

#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>

#include "addon_folder.h"
#include "exit_status.h"
#include "fixed_now.h"
#include "guide_html.h"
#include "json_text.h"
#include "progress.h"
#include "record_proxy.h"
#include "service_check.h"
#include "session_data.h"
#include "session_report.h"
#include "steps.h"
#include "terminal_width.h"

namespace pvrhost_cli
{
using namespace xbmc;

namespace
{
int Fail(int status, const std::string& message)
{
  std::cerr << "pvr-host: " << message << std::endl;
  return status;
}

// Runs each operation in the step format, printing its line at once with --json.
class Operations
{
public:
  Operations(pvrhost::Host& host, bool json) : m_host(host), m_json(json) {}
  void Run(const std::string& text, const Action& action)
  {
    // The action runs with or without --json; without it the output is dropped and only what the
    // action stored for the report remains.
    const StepOutput output = RunAction(text, action, m_host);
    if (m_json)
      std::cout << output.json << "\n" << std::flush;
  }

private:
  pvrhost::Host& m_host;
  bool m_json;
};

// A record request whose records are kept for the report as well as printed.
template <typename Record>
Action Keeping(std::vector<Record>& into,
               std::function<int(pvrhost::Host&, std::vector<Record>&)> request,
               std::string (*toJson)(const Record&))
{
  // The vector is captured by reference, so it must outlive the action; the request and the
  // converter are copied.
  return [&into, request, toJson](pvrhost::Host& host)
  {
    Outcome outcome;
    outcome.result = std::to_string(request(host, into));
    outcome.hasRecords = true;
    // Converts everything in the vector, not just what this request added, so each caller hands
    // over an empty one.
    for (const Record& record : into)
      outcome.records.push_back(toJson(record));
    return outcome;
  };
}

void Identity(pvrhost::Host& host, SessionData& data)
{
  const PVRClient& table = host.Table();
  // A table entry that is null, or one that returns null, becomes an empty string.
  const auto text = [](const char* (*getter)()) -> std::string
  {
    const char* value = getter != nullptr ? getter() : nullptr;
    return value != nullptr ? value : "";
  };
  data.backendName = text(table.GetBackendName);
  data.backendVersion = text(table.GetBackendVersion);
  data.pvrApiVersion = text(table.GetPVRAPIVersion);
}

void ListChannelsAndGroups(Operations& ops, SessionData& data)
{
  for (const bool radio : {false, true})
    ops.Run(radio ? "channels:radio" : "channels:tv",
            Keeping<pvrhost::ChannelRecord>(
                radio ? data.radioChannels : data.tvChannels,
                [radio](pvrhost::Host& h, auto& out) { return h.Channels(radio, out); },
                ChannelJson));
  for (const bool radio : {false, true})
  {
    std::vector<pvrhost::GroupRecord> groups;
    ops.Run(radio ? "groups:radio" : "groups:tv",
            Keeping<pvrhost::GroupRecord>(
                groups, [radio](pvrhost::Host& h, auto& out) { return h.Groups(radio, out); },
                GroupJson));
    // The groups are copied out before any members are requested: the loop below holds references
    // into data.groups, which must not grow meanwhile.
    for (const pvrhost::GroupRecord& group : groups)
      data.groups.push_back({group, {}});
  }
  for (SessionGroup& group : data.groups)
  {
    const std::string name = group.group.groupName;
    ops.Run("members:" + name,
            Keeping<pvrhost::MemberRecord>(
                group.members, [name](pvrhost::Host& h, auto& out) { return h.Members(name, out); },
                MemberJson));
  }
}

void FetchGuide(Operations& ops, SessionData& data)
{
  // A channel id found in both lists gets a single guide row, the TV one, because that list is
  // read first.
  std::set<unsigned> seen;
  for (const auto* list : {&data.tvChannels, &data.radioChannels})
    for (const pvrhost::ChannelRecord& channel : *list)
      if (seen.insert(channel.uniqueId).second)
        data.guide.push_back({channel, {}});
  // Built after the rows are collected, because the bar needs the final total; it is cleared when
  // this function returns.
  Progress progress("guide", static_cast<int>(data.guide.size()));
  const std::string span =
      ":" + std::to_string(data.guideStart) + ":" + std::to_string(data.guideEnd);
  int done = 0;
  for (GuideRow& row : data.guide)
  {
    const int id = static_cast<int>(row.channel.uniqueId);
    const long long start = data.guideStart;
    const long long end = data.guideEnd;
    ops.Run("guide:" + std::to_string(row.channel.uniqueId) + span,
            Keeping<pvrhost::EpgRecord>(
                row.programmes,
                [=](pvrhost::Host& h, auto& out) { return h.Guide(id, start, end, out); },
                EpgJson));
    progress.Done(++done);
  }
}

void Tune(Operations& ops, SessionData& data, const Options& options)
{
  // With neither --tune nor a TV channel no stream step runs, and data.tuned is left as it was.
  if (!options.tune && data.tvChannels.empty())
    return;
  data.tunedChannel =
      options.tune ? *options.tune : static_cast<int>(data.tvChannels.front().uniqueId);
  data.tuned = true;
  const int channel = data.tunedChannel;
  // The id is printed unsigned though it is held as an int: -1 appears as 4294967295.
  ops.Run("stream:" + std::to_string(static_cast<unsigned>(channel)),
          [&data, channel](pvrhost::Host& host)
          {
            data.streamAddress = host.Stream(channel);
            Outcome outcome;
            // An address is printed as a quoted JSON string, its absence as a bare null.
            outcome.result = data.streamAddress ? JsonString(*data.streamAddress) : "null";
            return outcome;
          });
}

bool WriteFile(const std::string& path, const std::string& text)
{
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Flushing first makes a failed write of buffered text, such as on a full disk, count; a file
  // that did not open fails here as well.
  return static_cast<bool>(file.flush());
}
} // namespace

bool IsSession(const std::vector<std::string>& steps)
{
  // True even when other steps stand beside it; RunSession then refuses the mix.
  for (const std::string& step : steps)
    if (step == "session")
      return true;
  return false;
}

int RunSession(const Options& options)
{
  SessionData data;
  // The time is read once, so that the guide's start and end share it: at 1000 with the default
  // span of 86400 the guide runs from 1000 to 87400.
  data.now = Now();
  data.guideStart = data.now;
  data.guideEnd = data.now + options.spanSeconds;
  if (options.steps.size() != 1)
    return Fail(kBadCommandLine, "session runs alone, without other steps");

  // Declared before the proxy, so on every return after the proxy starts, the proxy stops and
  // restores the environment while the host still exists.
  pvrhost::Host host;
  std::string error;
  if (!pvrhost::LoadAddon(host, options.addonPath, error))
    return Fail(kCannotLoad, error);
  // Settings go in as given, before create; a name given twice is set twice, the later value last.
  for (const auto& [name, value] : options.settings)
    host.SetSetting(name, value);
  host.SetSimulation(options.simulate);
  std::string route;
  // The call also fills in the route's text, which CreateFailure takes again further down.
  if (!ServiceReachable(route))
    return Fail(kUnreachable, "cannot reach the Tavro TV service at " + route);
  // Started once the service's own route was checked: from now on the add-on goes through it.
  const std::unique_ptr<RecordingProxy> proxy = StartProxy(options);

  Operations ops(host, options.json);
  ops.Run("create",
          [&data](pvrhost::Host& h)
          {
            Outcome outcome;
            // The status is stored and printed in one go; the check below reads the stored one.
            outcome.result = std::to_string(data.createStatus = h.Create());
            return outcome;
          });
  data.notifications = host.Notifications();
  // A failed create ends the session without a destroy step. The status alone does not tell the
  // causes apart, so the notifications and the sign-in that the proxy saw go into choosing the
  // exit status and the message.
  if (data.createStatus != 0)
  {
    const ExitStatus status =
        CreateFailure(data.createStatus, data.notifications, proxy->TakeSignIn(), route, error);
    return Fail(status, error);
  }
  ops.Run("info", InfoAction());
  Identity(host, data);
  ListChannelsAndGroups(ops, data);
  // An unknown --tune channel shows only once both channel lists are in. The add-on has been
  // created by then, so destroy runs before the failure is returned.
  if (options.tune && data.Channel(static_cast<unsigned>(*options.tune)) == nullptr)
  {
    ops.Run("destroy", DestroyAction());
    return Fail(kBadCommandLine, "--tune " + std::to_string(static_cast<unsigned>(*options.tune)) +
                                     ": the catalogue has no such channel");
  }
  FetchGuide(ops, data);
  // Comes after the channel lists, since without --tune it takes the first TV channel.
  Tune(ops, data, options);
  ops.Run("destroy", DestroyAction());

  // The page is built from the collected data alone, so it can follow destroy; a failure here
  // still leaves the add-on shut down.
  if (!options.htmlPath.empty() && !WriteFile(options.htmlPath, GuideHtml(data)))
    return Fail(kBadCommandLine, "cannot write the guide page " + options.htmlPath);
  // With --json each step has already printed its line, so the report is left out.
  if (!options.json)
    std::cout << SessionReport(data, OutputCells()) << std::flush;
  return 0;
}
} // namespace pvrhost_cli
