// tavro-fake-service run as a process: its options, its log on stderr and its stop on a signal.
#include "child_process.h"
#include "fake_fixture.h"
#include "temp_folder.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>

namespace tavro_fake_test
{
namespace
{

using test_support::Finished;
using test_support::Process;

TEST(CommandTest, ServesLogsWithoutThePasswordAndCountsOnStop)
{
  const test_support::TempFolder temp("fake-command");
  const std::string& dir = temp.Path();
  const std::string catalogue =
      R"({"groups":[{"name":"G","channels":[{"id":"5","name":"Five"}]}]})";
  std::ofstream(dir + "/catalogue.json") << catalogue;
  std::ofstream(dir + "/5_050314.json") << R"({"epg":[{"progname":"P","ut_start":1,"ut_end":2}]})";

  Process command(TAVRO_FAKE_SERVICE_COMMAND,
                  {"--port", "0", "--bind", "127.0.0.1", "--account", "anna:Geh eim&9",
                   "--catalogue", dir + "/catalogue.json", "--guide", dir, "--expire-after", "2"});
  const std::string first = command.ReadLine();
  ASSERT_EQ(first.rfind("port=", 0), 0u) << first;
  GetOptions options;
  options.proxy = "http://127.0.0.1:" + std::to_string(std::stoi(first.substr(5)));

  EXPECT_EQ(ErrorCode(Get(ApiUrl("login?login=demo&pass=demo"), options).body), 12)
      << "an account option replaces the default account";
  const Json::Value login =
      ParseJson(Get(ApiUrl("login?login=anna&pass=Geh%20eim%269"), options).body);
  const std::string cookie = login["sid_name"].asString() + "=" + login["sid"].asString();
  options.cookie = cookie.c_str();
  EXPECT_EQ(Get(ApiUrl("channel_list"), options).body, catalogue);
  EXPECT_EQ(ParseJson(Get(ApiUrl("epg?cid=5&day=050314"), options).body)["epg"][0]["progname"],
            "P");
  EXPECT_EQ(ErrorCode(Get(ApiUrl("get_url?cid=5"), options).body), 11);

  command.Signal(SIGTERM);
  const Finished finished = command.Wait();
  const std::string& log = finished.err;
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(log.find("Geh"), std::string::npos) << log;
  EXPECT_EQ(log.find(login["sid"].asString()), std::string::npos) << log;
  EXPECT_NE(log.find("login login=anna pass=*** cookie=- bytes="), std::string::npos) << log;
  EXPECT_NE(log.find("epg cid=5 day=050314 cookie=TAVROSID bytes=50\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nlogin 2\nchannel_list 1\nepg 1\nget_url 1\n"), std::string::npos) << log;
}

TEST(CommandTest, RefusesBadOptions)
{
  for (std::vector<std::string> args : {std::vector<std::string>{"--bind", "0.0.0.0"},
                                        {"--port", "x"},
                                        {"--account", "nocolon"},
                                        {"--catalogue", "/nonexistent/file.json"},
                                        {"--port"}})
  {
    Process command(TAVRO_FAKE_SERVICE_COMMAND, args);
    // A refused option ends the command before it prints its port; one that starts is stopped.
    if (!command.ReadLine().empty())
      command.Signal(SIGTERM);
    EXPECT_EQ(command.Wait().status, 2) << args[0];
  }
}

} // namespace
} // namespace tavro_fake_test
