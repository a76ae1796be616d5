// pvr-host's output: JSON Lines per step with its records, the report's names of codes, a call's
// error names, the guide's end, and text as it arrived with stray bytes escaped.
#include <json/json.h>

#include <set>
#include <sstream>

#include "fake_data.h"
#include "fixed_calls.h"
#include "host_fixture.h"
#include "session_data.h"

namespace
{
// Returns a set so that member order does not matter. Comparing two such sets reports a missing
// name as well as an unexpected one.
std::set<std::string> Keys(const Json::Value& object)
{
  const std::vector<std::string> names = object.getMemberNames();
  return {names.begin(), names.end()};
}

using PvrHostTest = ServiceTest;

TEST_F(PvrHostTest, JsonLinesGiveOneObjectPerStepWithItsRecords)
{
  // The group name and channel id come from the fake's own catalogue, so the members, guide and
  // stream steps ask for something it serves.
  const tavro_fake::Group& group = tavro_fake::BuiltInCatalogue().at(0);
  const std::string cid = std::to_string(group.channels.at(0).id);
  // The checks after the loop use positions in this list: 0 create, 3 channels:tv, 10
  // call:DemuxRead, 11 call:GetTimersAmount, 12 info, 13 destroy. Inserting a step shifts them.
  const std::vector<std::string> steps = {"create",
                                          "status",
                                          "channels-amount",
                                          "channels:tv",
                                          "channels:radio",
                                          "groups:tv",
                                          "groups:radio",
                                          "members:" + group.name,
                                          "guide:" + cid + ":now:now+6h",
                                          "stream:" + cid,
                                          "call:DemuxRead",
                                          "call:GetTimersAmount",
                                          "info",
                                          "destroy"};
  std::vector<std::string> args = {"--json", "--setting", "login=demo", "--setting",
                                   "password=demo"};
  args.insert(args.end(), steps.begin(), steps.end());
  const ProcessResult run = RunPvrHost(WithAddon(args));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out);
  // Fatal on a mismatch, because the loop and the checks after it index the lines by step number.
  ASSERT_EQ(lines.size(), steps.size()) << run.out;

  const std::set<std::string> channelKeys = {
      "uniqueId", "isRadio",     "channelNumber",    "channelName", "streamUrl",
      "iconPath", "inputFormat", "encryptionSystem", "isHidden",    "otherMembersZero"};
  // Lists the kinds of step whose line carries records, with the exact member names of one record.
  // A kind that is absent here must have no records member at all.
  const std::map<std::string, std::set<std::string>> recordKeys = {
      {"channels", channelKeys},
      {"groups", {"groupName", "isRadio", "otherMembersZero"}},
      {"members", {"groupName", "channelUniqueId", "channelNumber", "otherMembersZero"}},
      {"guide",
       {"broadcastId", "title", "channelNumber", "startTime", "endTime", "otherMembersZero"}}};
  for (size_t i = 0; i < steps.size(); ++i)
  {
    const Json::Value line = Parse(lines[i]);
    EXPECT_EQ(line["step"].asString(), steps[i]);
    EXPECT_TRUE(line.isMember("result")) << lines[i];
    EXPECT_TRUE(line["notifications"].isArray()) << lines[i];
    // The kind is the text before the first colon: guide:11:now:now+6h gives guide. Without a
    // colon the whole step is the kind, so channels-amount stays distinct from channels and is
    // expected to carry no records.
    const std::string kind = steps[i].substr(0, steps[i].find(':'));
    const auto keys = recordKeys.find(kind);
    EXPECT_EQ(line.isMember("records"), keys != recordKeys.end()) << lines[i];
    if (keys == recordKeys.end())
      continue;
    ASSERT_TRUE(line["records"].isArray()) << lines[i];
    // Tests the type first, because asBool also converts numbers, and a 1 would otherwise pass for
    // true.
    EXPECT_TRUE(line["handlesMatched"].isBool() && line["handlesMatched"].asBool()) << lines[i];
    for (const Json::Value& record : line["records"])
    {
      // Equality of the sets, so a new member in the output has to be added to the table above as
      // well.
      EXPECT_EQ(Keys(record), keys->second) << lines[i];
      EXPECT_TRUE(record["otherMembersZero"].isBool());
    }
  }
  EXPECT_EQ(Parse(lines[0])["result"], 0);
  // The loop over records passes when there are none, so this makes sure that the TV list held at
  // least one to check.
  EXPECT_FALSE(Parse(lines[3])["records"].empty());
  EXPECT_TRUE(Parse(lines[3])["records"][0]["isRadio"].isBool());
  // DemuxRead answers with null, while the timer count on the next line is the number -1.
  EXPECT_TRUE(Parse(lines[10])["result"].isNull());
  EXPECT_EQ(Parse(lines[11])["result"], -1);
  EXPECT_TRUE(Parse(lines[11])["untouched"].asBool());
  const Json::Value info = Parse(lines[12]);
  EXPECT_EQ(info["result"]["capabilities"].size(), 12u);
  EXPECT_TRUE(info["result"]["connectionString"].isString());
  // This code stands beside result in the object, not inside it.
  EXPECT_TRUE(info["capabilitiesResult"].isInt());
  EXPECT_TRUE(Parse(lines[13])["result"].isNull());
}

// The human report names each bare code beside it.
TEST_F(PvrHostTest, TheReportNamesTheCodes)
{
  // The wrong password makes create fail, which brings out the failure code, the notification and
  // exit status 4 in one run. The later steps still run and print their lines.
  const ProcessResult run =
      RunPvrHost(WithAddon({"--setting", "login=demo", "--setting", "password=wrong", "create",
                            "status", "get-settings", "destroy"}));
  EXPECT_EQ(run.status, 4) << run.err;
  // Each text is searched with a line break on both sides, so it must fill a whole line. The break
  // put in front of the output lets the very first line, create, match too.
  for (const char* line :
       {"create: 6 (permanent failure)", "  notification 2 (error): \"Login to Tavro TV failed.\"",
        "get-settings: 0 (no settings handed over)",
        "  untouched: true (the add-on left the host's pointer as it was)",
        "destroy: null (done; ADDON_Destroy answers nothing)"})
    EXPECT_NE(("\n" + run.out).find(std::string("\n") + line + "\n"), std::string::npos)
        << line << " in\n"
        << run.out;
  EXPECT_NE(run.out.find("\nstatus: "), std::string::npos);
  // The status code is left open, and only a closing bracket at a line end is required. The search
  // starts at the status line, so brackets in earlier lines do not count.
  EXPECT_NE(run.out.find(")\n", run.out.find("\nstatus: ")), std::string::npos) << run.out;
  const ProcessResult signedIn = RunPvrHost(WithAddon(
      {"--setting", "login=demo", "--setting", "password=demo", "create", "channels:radio"}));
  EXPECT_EQ(signedIn.status, 0) << signedIn.err;
  // A prefix test: with a good account, create and channels:radio both print code 0, but under
  // different names, ok and no error.
  EXPECT_EQ(signedIn.out.rfind("create: 0 (ok)\nchannels:radio: 0 (no error)\n", 0), 0u)
      << signedIn.out;
}

// call:NAME names a PVR_ERROR as the report names the other codes; a count stays a number.
TEST_F(PvrHostTest, ACallNamesItsErrorCodeAndAWrongNameListsTheNames)
{
  // No create comes first, so these operations are asked of an add-on that has not signed in. The
  // two -2 answers get a name, while the -1 of GetTimersAmount is a count and stays bare.
  const ProcessResult run = RunPvrHost(WithAddon(
      {"call:AddTimer", "call:GetDriveSpace", "call:GetTimersAmount", "call:OpenLiveStream"}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "call:AddTimer: -2 (not implemented)\n  untouched: true\n"
                     "call:GetDriveSpace: -2 (not implemented)\n  untouched: true\n"
                     "call:GetTimersAmount: -1\n  untouched: true\n"
                     "call:OpenLiveStream: false\n  untouched: true\n");
  // Taken from the program's own table, so a call added there is expected in the message without a
  // change here.
  std::vector<std::string> names;
  for (const pvrhost::FixedCall& call : pvrhost::FixedCalls())
    names.push_back(call.name);
  // A near miss, another name outside the list and an empty name. A valid create stands before
  // each, and the sign-in count of 0 after the loop shows that it did not run.
  for (const std::string wrong : {"AddTimers", "GetLiveStreamURL", ""})
  {
    const ProcessResult refused = RunPvrHost(WithAddon({"create", "call:" + wrong}));
    EXPECT_EQ(refused.status, 2) << wrong;
    EXPECT_EQ(refused.out, "");
    ASSERT_EQ(Lines(refused.err).size(), 1u) << refused.err;
    const std::string head =
        "pvr-host: no operation with a fixed answer is called " + wrong + "; call: takes one of ";
    ASSERT_EQ(refused.err.rfind(head, 0), 0u) << refused.err;
    std::vector<std::string> listed;
    std::istringstream list(Lines(refused.err)[0].substr(head.size()));
    // Splits at commas and drops the one space that follows each of them. For an empty piece
    // name[0] is the terminating zero, so the index stays valid.
    for (std::string name; std::getline(list, name, ',');)
      listed.push_back(name.substr(name[0] == ' ' ? 1 : 0));
    // Compares order as well as content: the message must list the names as the table has them.
    EXPECT_EQ(listed, names);
  }
  EXPECT_EQ(m_service.Count("login"), 0);
  EXPECT_NE(RunPvrHost({"--help"}).out.find("\ncall:NAME: "), std::string::npos);
}

// A span longer than the service's guide says where the programmes end, and what was asked.
TEST_F(PvrHostTest, TheGuideLineSaysWhereTheProgrammesEnd)
{
  const long long now = 1767268800; // 1 January 2026, 12:00 UTC
  // The service and, through --now below, pvr-host get the same fixed time, so the expected dates
  // do not depend on the day the test runs.
  m_service.SetGuideAnchor(now);
  // The built-in guide ends six days after the anchor's date, with programmes past midnight.
  long long reach = 0;
  for (const tavro_fake::Group& group : tavro_fake::BuiltInCatalogue())
    for (const tavro_fake::Channel& channel : group.channels)
      for (const tavro_fake::Programme& programme :
           tavro_fake::BuiltInGuideDay(channel.id, now + 6 * 86400, now))
        reach = std::max(reach, static_cast<long long>(programme.end));
  // Guards the setup: the latest end must lie past noon on 7 January, six days after now. If the
  // search had found no programme, reach would still be 0 and the expected text would be
  // meaningless.
  ASSERT_GT(reach, now + 6 * 86400);
  using pvrhost_cli::DateTimeText;
  // 30 days runs past the last programme, so the line gives the real end and then what was asked.
  // Six hours stays inside the guide, so the range ends at the time asked for, without a remark.
  const struct
  {
    std::string span;
    std::string end; // of the line that sums the guide up
  } cases[] = {
      {"30d", ", " + DateTimeText(now) + " to " + DateTimeText(reach) + " (asked to " +
                  DateTimeText(now + 30 * 86400) + ": the service has no later programmes)"},
      {"6h", ", " + DateTimeText(now) + " to " + DateTimeText(now + 6 * 3600)},
  };
  for (const auto& c : cases)
  {
    const ProcessResult run =
        RunPvrHost(WithAddon({"--setting", "login=demo", "--setting", "password=demo", "--now",
                              std::to_string(now), "--span", c.span, "session"}));
    EXPECT_EQ(run.status, 0) << run.err;
    // Stays empty when no guide line is printed, which makes the search below fail instead of
    // passing unnoticed. Should several lines match, the last one is kept.
    std::string line;
    for (const std::string& each : Lines(run.out))
      if (each.rfind("guide: ", 0) == 0)
        line = each;
    // Requiring "; times in " directly after the expected end matters for the 6h case: an added
    // "(asked to" remark would come between the two and fail the test.
    EXPECT_NE(line.find(c.end + "; times in "), std::string::npos) << line << "\n" << run.out;
  }
}

TEST_F(PvrHostTest, TextComesOutAsItArrivedWithStrayBytesEscaped)
{
  const struct
  {
    // This is JSON source text, pasted into the catalogue without further escaping. A quote or
    // backslash has to be escaped here already: q\"x\\y is decoded on the way in and escaped again
    // on the way out.
    std::string name;    // as the service sends it
    std::string printed; // inside the JSON string
  } cases[] = {
      {"\xd0\x9f\xd0\xb5\xd1\x80\xd0\xb2\xd1\x8b\xd0\xb9",
       "\xd0\x9f\xd0\xb5\xd1\x80\xd0\xb2\xd1\x8b\xd0\xb9"},
      {"\xf0\x9f\x93\xba TV", "\xf0\x9f\x93\xba TV"},
      {"caf\xe9", "caf\\udce9"},
      {"cut \xd0", "cut \\udcd0"},
      {"over \xc0\xaf", "over \\udcc0\\udcaf"},
      {"sur \xed\xa0\x80", "sur \\udced\\udca0\\udc80"},
      {"q\\\"x\\\\y", "q\\\"x\\\\y"},
      {"tab\\t\\u0001", "tab\\t\\u0001"},
  };
  std::string channels;
  // The comma goes in front of every entry but the first, and ids count from 1.
  for (size_t i = 0; i < std::size(cases); ++i)
    channels += std::string(i == 0 ? "" : ",") + R"({"id":")" + std::to_string(i + 1) +
                R"(","name":")" + cases[i].name + R"(","icon":"","is_video":1})";
  m_service.SetCatalogue(R"({"groups":[{"id":"1","name":"G","channels":[)" + channels + "]}]}");
  const ProcessResult run = RunPvrHost(WithAddon({"--json", "--setting", "login=demo", "--setting",
                                                  "password=demo", "create", "channels:tv"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // One line for create and one for channels:tv; the latter is read below as lines[1].
  ASSERT_EQ(lines.size(), 2u);
  // Searches the raw line rather than a parsed value, since parsing would decode the very escapes
  // under test. The closing quote in the pattern makes sure that nothing follows the name.
  for (const auto& c : cases)
    EXPECT_NE(lines[1].find("\"channelName\":\"" + c.printed + "\""), std::string::npos)
        << c.printed << " in " << lines[1];
}
} // namespace
