// pvr-host as a process: JSON Lines per step, exit statuses, no password in any output, escaping.
#include <cstdio>
#include <fstream>
#include <json/json.h>
#include <set>

#include "fake_data.h"
#include "host_fixture.h"
#include "xbmc_callback_block.h"

namespace
{
std::set<std::string> Keys(const Json::Value& object)
{
  const std::vector<std::string> names = object.getMemberNames();
  return {names.begin(), names.end()};
}

Json::Value Parse(const std::string& line)
{
  Json::Value value;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(line, value)) << line;
  return value;
}

std::vector<std::string> WithAddon(std::vector<std::string> args)
{
  args.insert(args.begin(), {"--addon", TAVRO_ADDON_PATH});
  return args;
}

using PvrHostTest = ServiceTest;

TEST_F(PvrHostTest, JsonLinesGiveOneObjectPerStepWithItsRecords)
{
  const tavro_fake::Group& group = tavro_fake::BuiltInCatalogue().at(0);
  const std::string cid = std::to_string(group.channels.at(0).id);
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
  ASSERT_EQ(lines.size(), steps.size()) << run.out;

  const std::set<std::string> channelKeys = {
      "uniqueId", "isRadio",     "channelNumber",    "channelName", "streamUrl",
      "iconPath", "inputFormat", "encryptionSystem", "isHidden",    "otherMembersZero"};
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
    const std::string kind = steps[i].substr(0, steps[i].find(':'));
    const auto keys = recordKeys.find(kind);
    EXPECT_EQ(line.isMember("records"), keys != recordKeys.end()) << lines[i];
    if (keys == recordKeys.end())
      continue;
    ASSERT_TRUE(line["records"].isArray()) << lines[i];
    EXPECT_TRUE(line["handlesMatched"].isBool() && line["handlesMatched"].asBool()) << lines[i];
    for (const Json::Value& record : line["records"])
    {
      EXPECT_EQ(Keys(record), keys->second) << lines[i];
      EXPECT_TRUE(record["otherMembersZero"].isBool());
    }
  }
  EXPECT_EQ(Parse(lines[0])["result"], 0);
  EXPECT_FALSE(Parse(lines[3])["records"].empty());
  EXPECT_TRUE(Parse(lines[3])["records"][0]["isRadio"].isBool());
  EXPECT_TRUE(Parse(lines[10])["result"].isNull());
  EXPECT_EQ(Parse(lines[11])["result"], -1);
  EXPECT_TRUE(Parse(lines[11])["untouched"].asBool());
  const Json::Value info = Parse(lines[12]);
  EXPECT_EQ(info["result"]["capabilities"].size(), 12u);
  EXPECT_TRUE(info["result"]["connectionString"].isString());
  EXPECT_TRUE(info["capabilitiesResult"].isInt());
  EXPECT_TRUE(Parse(lines[13])["result"].isNull());
}

TEST_F(PvrHostTest, ExitStatusIsZeroOnceEveryStepRanAndOneLineOnStderrOtherwise)
{
  const std::string notAddon = std::string(CALLBACK_ROOT) + "/host/addons/" XBMC_ADDON_LIBRARY_PATH;
  const struct
  {
    std::vector<std::string> args;
    bool runs;
  } cases[] = {
      {WithAddon({"--json", "--setting", "login=demo", "--setting", "password=wrong", "create",
                  "create", "destroy"}),
       true},
      {WithAddon({"status", "destroy", "destroy"}), true},
      {{"--addon", "/nonexistent/pvr.tavrotv.so", "create"}, false},
      {{"--addon", notAddon, "info"}, false},
      {WithAddon({"create", "no-such-step"}), false},
      {WithAddon({"guide:1:later:now"}), false},
      {WithAddon({"call:GetLiveStreamURL"}), false},
      {WithAddon({"--no-such-option", "create"}), false},
      {WithAddon({"--simulate", "no-such-kind", "create"}), false},
      {{"create"}, false},
  };
  for (const auto& c : cases)
  {
    const ProcessResult run = RunPvrHost(c.args);
    const std::string what = c.args.back();
    if (c.runs)
    {
      EXPECT_EQ(run.status, 0) << what << ": " << run.err;
      EXPECT_EQ(run.err, "") << what;
      continue;
    }
    EXPECT_GT(run.status, 0) << what;
    EXPECT_EQ(Lines(run.err).size(), 1u) << what << ": " << run.err;
    EXPECT_EQ(run.out, "") << what;
  }
  // Nothing ran for a step list with an unknown step in it.
  EXPECT_EQ(m_service.Count("login"), 2);
}

TEST_F(PvrHostTest, ARefusedCreateIsAResultWithItsNotification)
{
  const ProcessResult run = RunPvrHost(
      WithAddon({"--json", "--setting", "login=demo", "--setting", "password=wrong", "create"}));
  ASSERT_EQ(run.status, 0);
  const Json::Value line = Parse(run.out);
  EXPECT_EQ(line["result"], 6);
  ASSERT_EQ(line["notifications"].size(), 1u);
  EXPECT_EQ(line["notifications"][0]["type"], 2);
  EXPECT_EQ(line["notifications"][0]["text"], "Login to Tavro TV failed.");
}

TEST_F(PvrHostTest, ThePasswordIsNeverPrinted)
{
  const std::string secret = "pw-Secr3t-7";
  m_service.AddAccount("someone", secret);
  const std::string file = std::string("/tmp/testhost_settings_") + std::to_string(getpid());
  std::ofstream(file) << "# account\nlogin=someone\npassword=" << secret << "\n";
  const std::vector<std::vector<std::string>> cases = {
      WithAddon({"--setting", "login=someone", "--setting", "password=" + secret, "create",
                 "channels-amount", "set-setting:password=" + secret, "destroy"}),
      WithAddon({"--json", "--settings", file, "create", "set-setting:password=" + secret}),
      // Mistyped steps and options that carry the password.
      WithAddon({"--settings", file, "create", "set-settings:password=" + secret}),
      WithAddon({"set-setting:password=" + secret, "status", "bogus=" + secret}),
      {"--setting", "password=" + secret, "--addon", "/nonexistent/pvr.tavrotv.so", "create"},
      {"--setting", "password=" + secret, "--setting=password=" + secret},
      WithAddon({"--setting", "password=" + secret, "--tune", "password=" + secret, "session"}),
  };
  for (const auto& args : cases)
  {
    const ProcessResult run = RunPvrHost(args);
    EXPECT_EQ(run.out.find(secret), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
  }
  std::remove(file.c_str());
  EXPECT_GE(m_service.Count("login"), 2);
}

// The password is left out where it would show, not searched for in what is shown: a password
// of one common letter leaves every other "p" as it is.
TEST_F(PvrHostTest, AShortPasswordLeavesTheOutputIntact)
{
  m_service.AddAccount("someone", "p");
  const tavro_fake::Group& group = tavro_fake::BuiltInCatalogue().at(0);
  const std::string cid = std::to_string(group.channels.at(0).id);
  const std::vector<std::string> steps = {"create",
                                          "groups-amount",
                                          "groups:tv",
                                          "members:" + group.name,
                                          "stream:" + cid,
                                          "call:GetTimersAmount",
                                          "set-setting:password=p",
                                          "has-settings",
                                          "destroy"};
  for (const bool json : {false, true})
  {
    std::vector<std::string> args = {"--setting", "login=someone", "--setting", "password=p"};
    if (json)
      args.push_back("--json");
    args.insert(args.end(), steps.begin(), steps.end());
    const ProcessResult run = RunPvrHost(WithAddon(args));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    std::vector<std::string> named;
    for (const std::string& line : lines)
      if (json)
        named.push_back(Parse(line)["step"].asString());
      else if (line.rfind("  ", 0) != 0)
        named.push_back(line.substr(0, line.rfind(": ")));
    std::vector<std::string> expected = steps;
    expected[6] = "set-setting:password=***";
    EXPECT_EQ(named, expected) << run.out;
    EXPECT_EQ(run.out.find("***"), run.out.rfind("***")) << "only the password's value is left out";
    EXPECT_NE(run.out.find("\"groupName\":\"" + group.name), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("http://"), std::string::npos) << "the stream's address: " << run.out;
  }
  EXPECT_EQ(m_service.Count("get_url"), 2);
}

TEST_F(PvrHostTest, ABadCommandLineRunsNothingAndExitsTwoWithItsMessage)
{
  const struct
  {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {WithAddon({}), "pvr-host: no step given\nusage: pvr-host --addon PATH"},
      {WithAddon({"--json"}), "pvr-host: no step given\nusage: pvr-host --addon PATH"},
      {WithAddon({"--span"}), "pvr-host: --span takes a length such as 90m, 6h or 2d"},
      {WithAddon({"--span", "session"}), "pvr-host: --span takes a length such as 90m"},
      {WithAddon({"--span", "create", "status"}), "pvr-host: --span takes a length"},
      {WithAddon({"--span", "--json", "session"}), "pvr-host: --span takes a length"},
      {WithAddon({"--span", "0h", "session"}), "pvr-host: --span takes a length"},
      {WithAddon({"--tune"}), "pvr-host: --tune takes a channel id"},
      {WithAddon({"--tune", "session"}), "pvr-host: --tune takes a channel id"},
      {WithAddon({"--tune", "stream:101", "session"}), "pvr-host: --tune takes a channel id"},
      {WithAddon({"--tune", "BBC", "session"}), "pvr-host: --tune takes a channel id"},
      {WithAddon({"--html"}), "pvr-host: --html takes the file for the guide's page"},
      {WithAddon({"--html", "session"}), "pvr-host: --html takes the file for the guide's page"},
      {WithAddon({"--html", "members:Sport", "session"}), "pvr-host: --html takes the file"},
      {WithAddon({"--addon-path", "x", "create"}), "pvr-host: unknown option --addon-path"},
      {WithAddon({"create", "set-settings:login=x"}),
       "pvr-host: unknown step set-settings:login=…"},
  };
  for (const auto& c : cases)
  {
    const ProcessResult run = RunPvrHost(c.args);
    EXPECT_EQ(run.status, 2) << c.message << ": " << run.err;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_EQ(Lines(run.err).size() == 1, c.message.find("usage") == std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.message;
  }
  EXPECT_EQ(m_service.Count("login"), 0);
}

TEST_F(PvrHostTest, TextComesOutAsItArrivedWithStrayBytesEscaped)
{
  const struct
  {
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
  for (size_t i = 0; i < std::size(cases); ++i)
    channels += std::string(i == 0 ? "" : ",") + R"({"id":")" + std::to_string(i + 1) +
                R"(","name":")" + cases[i].name + R"(","icon":"","is_video":1})";
  m_service.SetCatalogue(R"({"groups":[{"id":"1","name":"G","channels":[)" + channels + "]}]}");
  const ProcessResult run = RunPvrHost(WithAddon({"--json", "--setting", "login=demo", "--setting",
                                                  "password=demo", "create", "channels:tv"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& c : cases)
    EXPECT_NE(lines[1].find("\"channelName\":\"" + c.printed + "\""), std::string::npos)
        << c.printed << " in " << lines[1];
}
} // namespace
