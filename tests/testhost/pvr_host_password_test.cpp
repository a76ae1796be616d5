// pvr-host keeps the password out of everything it prints, and nothing else.
#include <fstream>

#include "fake_data.h"
#include "host_fixture.h"
#include "temp_folder.h"

namespace
{
using PvrHostTest = ServiceTest;

// Runs the host program with a secret password given by option, by settings file and by step, then
// searches both output streams for it. The fake service must know the account before the run, and
// its request counts, read afterwards, show that the runs really used it. A second test turns this
// round: with the password "p" it checks that only the password's value is masked, and the rest of
// the output is left as it is.
TEST_F(PvrHostTest, ThePasswordIsNeverPrinted)
{
  const std::string secret = "pw-Secr3t-7";
  m_service.AddAccount("someone", secret);
  const test_support::TempFolder temp("testhost-settings");
  const std::string file = temp.Inside("settings");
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
  // The first two cases sign in with the secret, so its absence above is not just the result of
  // runs that never got that far.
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
  // The same steps run once as the plain report and once as JSON Lines, as each form writes its
  // text in its own way.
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
    // In the report, lines indented by two spaces are details of the step above. Cutting at the
    // last ": " turns "groups:tv: 0 (no error)" into "groups:tv", where the first colon would be
    // too early.
    for (const std::string& line : lines)
      if (json)
        named.push_back(Parse(line)["step"].asString());
      else if (line.rfind("  ", 0) != 0)
        named.push_back(line.substr(0, line.rfind(": ")));
    std::vector<std::string> expected = steps;
    expected[6] = "set-setting:password=***";
    EXPECT_EQ(named, expected) << run.out;
    // Equal first and last positions mean a single mask in the whole output.
    EXPECT_EQ(run.out.find("***"), run.out.rfind("***")) << "only the password's value is left out";
    EXPECT_NE(run.out.find("\"groupName\":\"" + group.name), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("http://"), std::string::npos) << "the stream's address: " << run.out;
  }
  // One stream step in each of the two runs.
  EXPECT_EQ(m_service.Count("get_url"), 2);
}
} // namespace
