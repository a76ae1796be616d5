// pvr-host --record between the shipped library and the fake service, and the recording served
// again by tavro-fake-service --replay: the secrets stay out, and the same steps give the same
// records; the committed demo recording replayed as a user's recording would be.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

#include "exchange.h"
#include "fake_service.h"
#include "processes.h"
#include "recording_dir.h"
#include "temp_folder.h"

namespace
{
using tavro_recording::Exchange;

const std::string kAddon = TAVRO_ADDON_PATH;
const std::string kLogin = "rec-owner-Zq4";
// Holds an ampersand, an equals sign, a space, a plus and a non-ASCII letter, so its
// percent-encoded form differs from the plain one and both have to be searched for.
const std::string kPassword = "Rec&pw=9 Ü+secret";
// 1 January 2026, 12:00 UTC: a guide span of 90 minutes stays on one date.
const std::string kNow = "1767268800";

// Puts the add-on and the credentials first and the caller's options and steps after them, in the
// order given.
std::vector<std::string> Args(const std::string& login, const std::string& password,
                              const std::vector<std::string>& rest)
{
  std::vector<std::string> args = {"--addon",        kAddon,      "--setting",
                                   "login=" + login, "--setting", "password=" + password};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// Works byte by byte: a space becomes %20, and Ü, two bytes in UTF-8, becomes %C3%9C.
std::string PercentEncoded(const std::string& text)
{
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because isalnum must not be given a negative value and the shift below has to yield
  // an index from 0 to 15.
  for (const unsigned char c : text)
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
      out += static_cast<char>(c);
    else
      out += std::string("%") + hex[c >> 4] + hex[c & 15];
  return out;
}

// Every file of the folder, whatever its name, one after the other; every one of them an
// exchange of the recording.
std::string FolderText(const std::string& dir)
{
  // Reading the folder as a recording comes first, to learn how many exchanges it should hold. The
  // directory iterator gives no fixed order, so the text is fit for searching but not for
  // comparing.
  std::vector<Exchange> exchanges;
  std::string error;
  EXPECT_TRUE(tavro_recording::ReadRecording(dir, exchanges, error)) << error;
  std::string text;
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      text += e2e::ReadFile(entry.path().string()), ++files;
  // A leftover or additional file of any name makes the two counts differ.
  EXPECT_EQ(files, exchanges.size()) << dir;
  return text;
}

// The output with every stream address's query replaced, as a replay hands it out.
std::string WithoutStreamQuery(std::string text)
{
  // The search resumes one character further on, so an address already replaced is not found
  // again.
  for (size_t at = text.find("index.ts?"); at != std::string::npos;
       at = text.find("index.ts?", at + 1))
  {
    // The address stands in a JSON string, so its query ends at the closing quote. The 9 is the
    // length of "index.ts?": index.ts?token=abc" becomes index.ts?<query>".
    const size_t end = text.find('"', at);
    text.replace(at + 9, end - at - 9, "<query>");
  }
  return text;
}

TEST(RecordReplayTest, RecordsASessionWithoutItsSecretsAndReplaysItAlike)
{
  tavro_fake::FakeService fake;
  // Leaves the account added next as the only one that can sign in.
  fake.ClearAccounts();
  fake.AddAccount(kLogin, kPassword);
  fake.SetGuideAnchor(std::stoll(kNow));
  fake.ExpireSessionsAfter(40); // a renewed sign-in mid-session, with a second session id
  fake.Start();
  const test_support::TempFolder temp("session-recording");
  const std::string dir = temp.Inside("recording");
  // Kept apart from the --record option because the replay further down must run exactly the same
  // steps.
  const std::vector<std::string> session = {"--json", "--now", kNow, "--span", "90m", "session"};
  std::vector<std::string> recording = {"--record", dir};
  recording.insert(recording.end(), session.begin(), session.end());
  const e2e::Finished live =
      e2e::RunPvrHost(Args(kLogin, kPassword, recording), e2e::ThroughProxy(fake.ProxyUrl()));
  ASSERT_EQ(live.status, 0) << live.err;

  // What the recording must not hold: the credentials, every id the fake handed out, the
  // stream's token as the add-on received it.
  std::set<std::string> secrets = {kLogin, kPassword, PercentEncoded(kPassword)};
  std::set<std::string> sessions;
  // The ids are taken from the cookies that came back with the requests; 9 is the length of
  // "TAVROSID=".
  for (const tavro_fake::Request& request : fake.Requests())
    if (request.cookie.rfind("TAVROSID=", 0) == 0)
      sessions.insert(request.cookie.substr(9));
  ASSERT_GE(sessions.size(), 2u) << "two live session ids";
  secrets.insert(sessions.begin(), sessions.end());
  const size_t token = live.out.find("?token=");
  ASSERT_NE(token, std::string::npos) << live.out;
  // Takes the text after the question mark up to the closing quote: ?token=abc" gives token=abc.
  secrets.insert(live.out.substr(token + 1, live.out.find('"', token) - token - 1));
  const std::string recorded = FolderText(dir);
  for (const std::string& secret : secrets)
    EXPECT_EQ(recorded.find(secret), std::string::npos) << secret;
  EXPECT_NE(recorded.find("index.ts?<query>"), std::string::npos);
  EXPECT_NE(recorded.find("\"pass\": \"<password>\""), std::string::npos);
  std::vector<Exchange> exchanges;
  std::string error;
  ASSERT_TRUE(tavro_recording::ReadRecording(dir, exchanges, error)) << error;
  // The closing line of stderr states the number of exchanges, which has to agree with what is
  // read back from the folder.
  EXPECT_EQ(e2e::Lines(live.err).back(), "pvr-host: the recording " + dir + " holds " +
                                             std::to_string(exchanges.size()) + " exchanges");
  // A stand-in of its own for each session, numbered as they came.
  std::set<std::string> standIns, expected;
  for (const Exchange& exchange : exchanges)
    if (exchange.cookie)
      standIns.insert(*exchange.cookie);
  for (size_t n = 1; n <= sessions.size(); ++n)
    expected.insert("TAVROSID=RECORDED-SESSION-" + std::to_string(n));
  EXPECT_EQ(standIns, expected);

  e2e::FakeCommand replay({"--replay", dir});
  ASSERT_GT(replay.Port(), 0);
  // Signs in with a login and password that were never recorded; the replay has to accept them for
  // the session to end with status 0.
  const e2e::Finished again =
      e2e::RunPvrHost(Args("someone", "else", session), e2e::ThroughProxy(replay.ProxyUrl()));
  ASSERT_EQ(again.status, 0) << again.err;
  // Only the live side needs rewriting, since the replay already hands out the replaced query.
  EXPECT_EQ(again.out, WithoutStreamQuery(live.out));

  // A request that the session never made gets the service's error, and its line.
  const e2e::Finished unknown =
      e2e::RunPvrHost(Args("someone", "else", {"--json", "create", "stream:999", "destroy"}),
                      e2e::ThroughProxy(replay.ProxyUrl()));
  EXPECT_NE(unknown.out.find(R"({"step":"stream:999","result":null)"), std::string::npos)
      << unknown.out;
  // Stop() returns the whole log of the replay. As the comparison is exact, it also shows that the
  // full session before this step asked for nothing outside the recording.
  const std::string log = replay.Stop();
  EXPECT_EQ(e2e::Lines(log), (std::vector<std::string>{
                                 "tavro-fake-service: not in the recording: get_url cid=999"}));
}

TEST(RecordReplayTest, KeepsAnUpstreamThatIsDownAsAFailedExchange)
{
  // Nothing listens on this port, so a connection to the upstream proxy fails.
  const std::string down =
      "http://127.0.0.1:" + std::to_string(tavro_fake::FakeService::UnusedLoopbackPort());
  const std::vector<std::string> steps = {"--json", "create", "destroy"};
  // The run without --record is the yardstick for the recorded one: both must end with the same
  // status and the same output.
  const e2e::Finished plain =
      e2e::RunPvrHost(Args(kLogin, kPassword, steps), e2e::ThroughProxy(down));
  const test_support::TempFolder temp("down-recording");
  const std::string dir = temp.Inside("recording");
  std::vector<std::string> recording = {"--record", dir};
  recording.insert(recording.end(), steps.begin(), steps.end());
  const e2e::Finished recorded =
      e2e::RunPvrHost(Args(kLogin, kPassword, recording), e2e::ThroughProxy(down));
  // A service that cannot be reached is named as such with the recording proxy in between too.
  EXPECT_EQ(plain.status, 3) << plain.err;
  ASSERT_EQ(recorded.status, 3) << recorded.err;
  EXPECT_EQ(recorded.out, plain.out) << "the add-on fares as it does without the proxy";
  EXPECT_NE(recorded.out.find(R"({"step":"create","result":6)"), std::string::npos);

  std::vector<Exchange> exchanges;
  std::string error;
  ASSERT_TRUE(tavro_recording::ReadRecording(dir, exchanges, error)) << error;
  // The failed sign-in is the only request; destroy adds none.
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].function, "login");
  // Status 0 with an error text and no body marks an exchange that got no HTTP answer.
  EXPECT_EQ(exchanges[0].status, 0);
  EXPECT_FALSE(exchanges[0].error.empty());
  EXPECT_EQ(exchanges[0].body, "");
  // The login must be kept out of a failed exchange just as out of an answered one.
  EXPECT_EQ(FolderText(dir).find(kLogin), std::string::npos);
  const std::vector<std::string> lines = e2e::Lines(recorded.err);
  // Counted over all lines, since others may stand around it, and worded in the singular for one
  // exchange.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "pvr-host: the recording " + dir + " holds 1 exchange"),
            1)
      << recorded.err;
}

TEST(RecordReplayTest, RefusesAFolderItCannotRecordInBeforeAnythingRuns)
{
  const test_support::TempFolder temp("unusable-recording");
  const std::string file = temp.Inside("plain-file");
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // before pvr-host looks at it.
  std::ofstream(file) << "x";
  const std::string used = temp.Inside("used-recording");
  std::string error;
  // Prepared and then given one exchange, which makes it a valid recording that is already in use.
  ASSERT_TRUE(tavro_recording::PrepareRecordingDir(used, error)) << error;
  Exchange old;
  old.number = 1;
  ASSERT_TRUE(tavro_recording::WriteExchange(used, old, error)) << error;
  // Others could read what it held: it is refused, and left as it is.
  const std::string open = temp.Inside("open-recording");
  std::filesystem::create_directory(open);
  // Set explicitly, because the mode of a newly created folder depends on the umask.
  chmod(open.c_str(), 0755);
  tavro_fake::FakeService fake;
  // The service is up and reachable, so an empty request list at the end means that pvr-host
  // refused before it sent anything.
  fake.Start();
  // Four unusable targets, namely a plain file, a path below a plain file, a used recording and a
  // folder open to others, each with two kinds of step: eight runs.
  for (const std::string& dir : {file, file + "/below", used, open})
    for (const std::string step : {"session", "create"})
    {
      const e2e::Finished run = e2e::RunPvrHost(Args(kLogin, kPassword, {"--record", dir, step}),
                                                e2e::ThroughProxy(fake.ProxyUrl()));
      EXPECT_EQ(run.status, 2) << dir << " " << step;
      EXPECT_EQ(run.out, "");
      // One line on stderr, and it names the folder in question.
      EXPECT_EQ(e2e::Lines(run.err).size(), 1u) << run.err;
      EXPECT_NE(run.err.find(dir), std::string::npos) << run.err;
    }
  EXPECT_TRUE(fake.Requests().empty());
  // The refusal must not tighten the mode of a folder that it does not use.
  EXPECT_EQ(std::filesystem::status(open).permissions(), std::filesystem::perms(0755));
}

TEST(RecordReplayTest, RefusesARecordOrNowWithoutItsValue)
{
  // A step name after --record does not count as its folder, and --now takes neither a relative
  // time nor a word.
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{"--record", "create"},
                                             {"--record"},
                                             {"--now", "now+1h", "create"},
                                             {"--now", "yesterday", "create"}})
  {
    std::vector<std::string> rest = options;
    // Gives every case a valid step at the end, so that a missing step is not the reason for the
    // refusal. The bare --record thereby becomes "--record destroy".
    rest.push_back("destroy");
    const e2e::Finished run = e2e::RunPvrHost(Args(kLogin, kPassword, rest), e2e::ThroughProxy(""));
    EXPECT_EQ(run.status, 2) << options[0] << " " << (options.size() > 1 ? options[1] : "");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(e2e::Lines(run.err).size(), 1u) << run.err;
  }
}

// The demo recording in the repository: made by pvr-host --record with these steps against the
// fake service with its demo data, its guide anchored at kNow.
const std::string kFixture = RECORDING_FIXTURE_DIR;
// kNow plus 90 * 60: 1767268800 + 5400.
const std::string kGuideEnd = "1767274200"; // 90 minutes later

// The guide steps spell out both ends of their span, so they do not depend on the clock. The test
// looks up its results under these same texts, so a step changed here must be changed there as
// well.
std::vector<std::string> FixtureSteps()
{
  return {"--json",
          "create",
          "channels:tv",
          "channels:radio",
          "groups:tv",
          "groups:radio",
          "members:Sport",
          "members:Radio",
          "guide:101:" + kNow + ":" + kGuideEnd,
          "guide:311:" + kNow + ":" + kGuideEnd,
          "stream:101",
          "destroy"};
}

// Bad JSON is reported as a failure but does not end the test; the caller goes on with whatever
// was parsed.
Json::Value ParsedJson(const std::string& text)
{
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(text);
  EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors << text;
  return root;
}

// The recorded answer of the function (the first of them), parsed.
Json::Value RecordedAnswer(const std::vector<Exchange>& exchanges, const std::string& function,
                           const std::string& cid = "")
{
  // An empty cid accepts any exchange of the function. Otherwise the value of the first parameter
  // must equal it, which relies on cid being recorded first; the check for empty params guards
  // that access.
  for (const Exchange& exchange : exchanges)
    if (exchange.function == function &&
        (cid.empty() || (!exchange.params.empty() && exchange.params[0].second == cid)))
      return ParsedJson(exchange.body);
  // The null value returned after this failure reads as an empty object or list, so the caller can
  // carry on.
  ADD_FAILURE() << "no " << function << " in the recording";
  return Json::Value();
}

TEST(RecordReplayTest, ReplaysTheDemoRecordingThroughTheShippedLibrary)
{
  std::vector<Exchange> exchanges;
  std::string error;
  ASSERT_TRUE(tavro_recording::ReadRecording(kFixture, exchanges, error)) << error;
  e2e::FakeCommand replay({"--replay", kFixture});
  ASSERT_GT(replay.Port(), 0);
  const e2e::Finished run =
      e2e::RunPvrHost(Args("any", "thing", FixtureSteps()), e2e::ThroughProxy(replay.ProxyUrl()));
  ASSERT_EQ(run.status, 0) << run.err;
  // Keyed by the step's text as pvr-host echoes it, for example "channels:tv".
  std::map<std::string, Json::Value> steps;
  for (const std::string& line : e2e::Lines(run.out))
  {
    const Json::Value step = ParsedJson(line);
    steps[step["step"].asString()] = step;
  }
  EXPECT_EQ(steps["create"]["result"].asInt(), 0);

  // The channels, by kind, in the catalogue's order: a channel once under each of its groups.
  const Json::Value catalogue = RecordedAnswer(exchanges, "channel_list");
  // What the library should list is rebuilt from the recorded catalogue, not written out here, so
  // the checks follow the recording.
  std::vector<std::string> tv, radio, groupNames;
  std::map<std::string, std::vector<unsigned>> members;
  for (const Json::Value& group : catalogue["groups"])
  {
    groupNames.push_back(group["name"].asString());
    for (const Json::Value& channel : group["channels"])
    {
      (channel["is_video"].asInt() == 1 ? tv : radio)
          .push_back(channel["id"].asString() + " " + channel["name"].asString());
      // Appended in catalogue order, which the member lists are later compared with.
      members[group["name"].asString()].push_back(std::stoul(channel["id"].asString()));
    }
  }
  // The lists are compared as a whole, so order and repeats count as well as content.
  for (const auto& [step, expected] :
       std::vector<std::pair<std::string, std::vector<std::string>*>>{{"channels:tv", &tv},
                                                                      {"channels:radio", &radio}})
  {
    std::vector<std::string> listed;
    for (const Json::Value& record : steps[step]["records"])
      listed.push_back(std::to_string(record["uniqueId"].asUInt()) + " " +
                       record["channelName"].asString());
    EXPECT_EQ(listed, *expected) << step;
  }
  ASSERT_FALSE(steps["groups:tv"]["records"].empty());
  // Checks one direction only: every group listed must be in the catalogue, while a catalogue
  // group that is not listed goes unreported.
  for (const Json::Value& group : steps["groups:tv"]["records"])
    EXPECT_NE(std::find(groupNames.begin(), groupNames.end(), group["groupName"].asString()),
              groupNames.end())
        << group["groupName"];
  for (const std::string group : {"Sport", "Radio"})
  {
    std::vector<unsigned> listed;
    for (const Json::Value& member : steps["members:" + group]["records"])
      listed.push_back(member["channelUniqueId"].asUInt());
    EXPECT_EQ(listed, members[group]) << group;
  }

  // The guide: the recorded programmes on air in the window, each as recorded.
  for (const std::string cid : {"101", "311"})
  {
    std::set<std::string> recorded;
    const Json::Value answer = RecordedAnswer(exchanges, "epg", cid);
    ASSERT_FALSE(answer["epg"].empty()) << cid;
    // Title, start and end are joined into one key, so a guide entry matches only if all three
    // agree with the same recorded programme.
    for (const Json::Value& programme : answer["epg"])
      recorded.insert(programme["progname"].asString() + " " + programme["ut_start"].asString() +
                      " " + programme["ut_end"].asString());
    const Json::Value& guide = steps["guide:" + cid + ":" + kNow + ":" + kGuideEnd]["records"];
    ASSERT_FALSE(guide.empty()) << cid;
    // Recorded programmes that are absent from the guide are not reported, as the recorded answer
    // may reach beyond the window.
    for (const Json::Value& entry : guide)
    {
      EXPECT_EQ(recorded.count(entry["title"].asString() + " " +
                               std::to_string(entry["startTime"].asInt64()) + " " +
                               std::to_string(entry["endTime"].asInt64())),
                1u)
          << entry;
      // Overlap is enough: a programme from 11:30 to 12:30 belongs to a window that starts at
      // 12:00, one that ends at 12:00 sharp does not.
      EXPECT_LT(entry["startTime"].asInt64(), std::stoll(kGuideEnd));
      EXPECT_GT(entry["endTime"].asInt64(), std::stoll(kNow));
    }
  }
  EXPECT_EQ(steps["stream:101"]["result"].asString(),
            "http://stream.tavro.tv:8080/live/101/index.ts?<query>");
  // The replay writes a line for each request it cannot find, so an empty log means that it found
  // them all.
  EXPECT_EQ(replay.Stop(), "") << "every request was in the recording";
}
} // namespace
