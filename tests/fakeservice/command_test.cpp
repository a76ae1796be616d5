// tavro-fake-service run as a process: its options, its log on stderr and its stop on a signal.
#include "child_process.h"
#include "fake_fixture.h"
#include "raw_connection.h"
#include "temp_folder.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tavro_fake_test
{
namespace
{

using test_support::Finished;
using test_support::Process;

// Signs in as demo through the command's port: the cookie text that later requests send.
std::string SignInCookie(const GetOptions& options)
{
  const Json::Value login = ParseJson(Get(ApiUrl("login?login=demo&pass=demo"), options).body);
  return login["sid_name"].asString() + "=" + login["sid"].asString();
}

// What reaches a started fake command through its port, as a proxy; no proxy, and the failure
// told, when it printed no port.
GetOptions Through(Process& command)
{
  GetOptions options;
  const std::string first = command.ReadLine();
  if (first.rfind("port=", 0) == 0)
    options.proxy = "http://127.0.0.1:" + first.substr(5);
  else
    ADD_FAILURE() << first << command.Wait().err;
  return options;
}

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
  GetOptions options = Through(command);
  ASSERT_FALSE(options.proxy.empty());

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

TEST(CommandTest, RefusesBadOptionsAndFilesBeforeItStarts)
{
  const test_support::TempFolder temp("fake-command-files");
  const std::string& dir = temp.Path();
  std::ofstream(dir + "/not-json.json") << "groups: none";
  std::ofstream(dir + "/no-groups.json") << R"({"channels":[]})";
  std::ofstream(dir + "/no-channels.json") << R"({"groups":[{"name":"G","channels":[]},{}]})";
  std::filesystem::create_directories(dir + "/empty");
  std::ofstream(dir + "/empty/notes.json") << "{}"; // not a guide day, and left alone
  std::filesystem::create_directories(dir + "/misnamed");
  std::ofstream(dir + "/misnamed/5_05032014.json") << R"({"epg":[]})";
  std::filesystem::create_directories(dir + "/broken");
  std::ofstream(dir + "/broken/5_050314.json") << R"({"epg":[{"progname":"P")";
  std::filesystem::create_directories(dir + "/no-epg");
  std::ofstream(dir + "/no-epg/5_050314.json") << R"({"epg":{}})";
  const struct
  {
    std::vector<std::string> args;
    std::string message; // the one line on stderr, after "tavro-fake-service: "
  } cases[] = {
      {{"--bind", "0.0.0.0"}, "only 127.0.0.1 can be bound"},
      {{"--port", "x"}, "bad option --port x"},
      {{"--account", "nocolon"}, "bad option --account (no colon)"},
      {{"--port"}, "missing value after --port"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus", "1"}, "unknown option --bogus"},
      {{"-p", "1"}, "unknown option -p"},
      {{"47199"}, "unexpected argument 47199"},
      {{"--fail", "login:418"}, "bad option --fail login:418"},
      {{"--fail", "login:503:0s"}, "bad option --fail login:503:0s"},
      {{"--fail", ":trickle"}, "bad option --fail :trickle"},
      {{"--fail", "epg?:503"}, "bad option --fail epg?:503"},
      {{"--fail", "epg?day:503"}, "bad option --fail epg?day:503"},
      {{"--fail", "epg?=020126:503"}, "bad option --fail epg?=020126:503"},
      {{"--fail", "epg?day=020126&:503"}, "bad option --fail epg?day=020126&:503"},
      {{"--fail", "?day=020126:503"}, "bad option --fail ?day=020126:503"},
      {{"--idle-close", "0"}, "bad option --idle-close 0"},
      {{"--trickle", "100"}, "bad option --trickle 100"},
      {{"--trickle", "0:250"}, "bad option --trickle 0:250"},
      {{"--delay", "login"}, "bad option --delay login"},
      {{"--delay", ":600"}, "bad option --delay :600"},
      {{"--delay", "login:0"}, "bad option --delay login:0"},
      {{"--stream", "101:live"}, "bad option --stream 101:live"},
      {{"--stream", "101:404:" + dir + "/not-json.json"},
       "bad option --stream 101:404:" + dir + "/not-json.json"},
      {{"--stream", "101:paused:x.ts"}, "bad option --stream 101:paused:x.ts"},
      {{"--stream", "x:refused"}, "bad option --stream x:refused"},
      {{"--stream", "101:live:" + dir + "/not-json.json"},
       dir + "/not-json.json has no clock that advances (PCR)"},
      {{"--tcp-congestion", "no-such-control"},
       "bad option --tcp-congestion no-such-control: the system has no congestion control "
       "\"no-such-control\""},
      {{"--catalogue", dir + "/none.json"}, "--catalogue " + dir + "/none.json: no such file"},
      {{"--catalogue", dir}, "--catalogue " + dir + ": cannot be read"},
      {{"--catalogue", dir + "/not-json.json"},
       "--catalogue " + dir + "/not-json.json: not JSON (Line 1, Column 1: "},
      {{"--catalogue", dir + "/no-groups.json"},
       "--catalogue " + dir + "/no-groups.json: no array \"groups\""},
      {{"--catalogue", dir + "/no-channels.json"},
       "--catalogue " + dir + "/no-channels.json: groups[1] has no array \"channels\""},
      {{"--guide", dir + "/none"}, "--guide " + dir + "/none: no such folder"},
      {{"--guide", dir + "/not-json.json"}, "--guide " + dir + "/not-json.json: not a folder"},
      {{"--guide", dir + "/empty"}, "--guide " + dir + "/empty: no guide day in it"},
      {{"--guide", dir + "/misnamed"},
       "--guide " + dir + "/misnamed/5_05032014.json: its name is not CID_DDMMYY.json"},
      {{"--guide", dir + "/broken"}, "--guide " + dir + "/broken/5_050314.json: not JSON ("},
      {{"--guide", dir + "/no-epg"}, "--guide " + dir + "/no-epg/5_050314.json: no array \"epg\""},
  };
  for (const auto& c : cases)
  {
    Process command(TAVRO_FAKE_SERVICE_COMMAND, c.args);
    // A refused option ends the command before it prints its port; one that starts is stopped.
    const std::string first = command.ReadLine();
    if (!first.empty())
      command.Signal(SIGTERM);
    const Finished finished = command.Wait();
    EXPECT_EQ(first, "") << c.args[0];
    EXPECT_EQ(finished.status, 2) << c.args[0];
    EXPECT_EQ(finished.err.rfind("tavro-fake-service: " + c.message, 0), 0u) << finished.err;
    EXPECT_EQ(test_support::Lines(finished.err).size(), 1u) << finished.err;
  }
}

// Reno is the congestion control that every Linux has and every user may set; its name also
// fits the 4 bytes that qemu-user passes on of this option (it takes it for a number, so that
// under the armhf stage "cubic" arrives as "cubi" and is refused).
TEST(CommandTest, ListensWithTheCongestionControlGiven)
{
  Process command(TAVRO_FAKE_SERVICE_COMMAND, {"--port", "0", "--tcp-congestion", "reno"});
  GetOptions options = Through(command);
  ASSERT_FALSE(options.proxy.empty());
  EXPECT_FALSE(
      ParseJson(Get(ApiUrl("login?login=demo&pass=demo"), options).body)["sid"].asString().empty());
  command.Signal(SIGTERM);
  const Finished finished = command.Wait();
  EXPECT_EQ(finished.status, 0) << finished.err;
}

// A service out for a while: a sign-in answered 503 with a gateway's JSON, then an error page
// for every request of a few seconds, and then the service itself.
TEST(CommandTest, FailsAsToldAndThenAnswers)
{
  Process command(TAVRO_FAKE_SERVICE_COMMAND,
                  {"--port", "0", "--fail", "login:503:1", "--fail", "login:html500:3s",
                   "--stream-address-bytes", "1100"});
  GetOptions options = Through(command);
  ASSERT_FALSE(options.proxy.empty());
  const std::string login = ApiUrl("login?login=demo&pass=demo");
  const Reply busy = Get(login, options);
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(ParseJson(busy.body), ParseJson(R"({"message":"Service Unavailable"})"));
  // The window serves every request in it, not only the first.
  EXPECT_EQ(Get(login, options).status, 500);
  EXPECT_EQ(Get(login, options).status, 500);
  Reply answered;
  for (int tries = 0; tries < 200 && answered.status != 200; ++tries)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    answered = Get(login, options);
  }
  ASSERT_EQ(answered.status, 200) << "still failing after 20 s";
  const Json::Value session = ParseJson(answered.body);
  const std::string cookie = session["sid_name"].asString() + "=" + session["sid"].asString();
  options.cookie = cookie.c_str();
  const std::string url = ParseJson(Get(ApiUrl("get_url?cid=101"), options).body)["url"].asString();
  EXPECT_EQ(url.find(' '), 1100u) << url;
  EXPECT_EQ(url.rfind("http/ts://stream.tavro.tv:8080/live/101/index.ts?token=", 0), 0u) << url;
  command.Signal(SIGTERM);
  EXPECT_EQ(command.Wait().status, 0);
}

// A password changed on the service's site while a client runs, on a signal: the account takes
// its new password and every session expires, as the Kodi stage needs of the command.
TEST(CommandTest, ChangesAPasswordOnASignal)
{
  Process command(TAVRO_FAKE_SERVICE_COMMAND, {"--port", "0", "--new-password", "demo:changed"});
  GetOptions options = Through(command);
  ASSERT_FALSE(options.proxy.empty());
  const std::string cookie = SignInCookie(options);
  options.cookie = cookie.c_str();
  ASSERT_EQ(Get(ApiUrl("get_url?cid=101"), options).status, 200);
  ASSERT_EQ(ErrorCode(Get(ApiUrl("get_url?cid=101"), options).body), 0);

  command.Signal(SIGUSR1);
  EXPECT_EQ(command.ReadLine(), "passwords changed");
  EXPECT_EQ(ErrorCode(Get(ApiUrl("get_url?cid=101"), options).body), 11);
  options.cookie = nullptr;
  EXPECT_EQ(ErrorCode(Get(ApiUrl("login?login=demo&pass=demo"), options).body), 12);
  EXPECT_TRUE(
      ParseJson(Get(ApiUrl("login?login=demo&pass=changed"), options).body).isMember("sid"));
  command.Signal(SIGTERM);
  EXPECT_EQ(command.Wait().status, 0);
}

// A failure keyed by query values fails only the requests whose query holds them: the guide of
// one date, or of one channel on one date, while the others are answered.
TEST(CommandTest, FailsOnlyTheRequestsWhoseQueryHoldsTheValuesGiven)
{
  Process command(TAVRO_FAKE_SERVICE_COMMAND,
                  {"--port", "0", "--anchor", "1767268800", "--fail", "epg?day=020126:503",
                   "--fail", "epg?cid=101&day=030126:html500:1", "--fail", "epg:close:1"});
  GetOptions options = Through(command);
  ASSERT_FALSE(options.proxy.empty());
  const std::string cookie = SignInCookie(options);
  options.cookie = cookie.c_str();
  const auto status = [&options](const std::string& query)
  {
    const Reply reply = Get(ApiUrl("epg?" + query), options);
    return reply.code == CURLE_OK ? reply.status : -1;
  };
  EXPECT_EQ(status("cid=102&day=030126"), -1) << "the keyed failure before it passed by";
  EXPECT_EQ(status("cid=101&day=030126"), 500);
  EXPECT_EQ(status("cid=101&day=030126"), 200) << "its one request is over";
  EXPECT_EQ(status("cid=101&day=020126"), 503);
  EXPECT_EQ(status("cid=102&day=020126"), 503) << "without a limit, for ever";
  EXPECT_EQ(status("day=010126&cid=101"), 200);
  command.Signal(SIGTERM);
  EXPECT_EQ(command.Wait().status, 0);
}

// Answers of status 200 that hold nothing asked for: the service's error object, and an empty
// object; each for its one request, the built-in answer after it.
TEST(CommandTest, FailsWithTheServicesErrorObjectOrAnEmptyObject)
{
  Process command(TAVRO_FAKE_SERVICE_COMMAND, {"--port", "0", "--fail", "get_url?cid=101:error:1",
                                               "--fail", "get_url?cid=102:empty:1"});
  GetOptions options = Through(command);
  ASSERT_FALSE(options.proxy.empty());
  const std::string cookie = SignInCookie(options);
  options.cookie = cookie.c_str();
  const auto answer = [&options](const char* cid)
  {
    const Reply reply = Get(ApiUrl(std::string("get_url?cid=") + cid), options);
    EXPECT_EQ(reply.status, 200) << cid;
    return reply.body;
  };
  EXPECT_EQ(ErrorCode(answer("101")), 404);
  EXPECT_EQ(ParseJson(answer("102")), Json::Value(Json::objectValue));
  EXPECT_TRUE(ParseJson(answer("101")).isMember("url"));
  EXPECT_TRUE(ParseJson(answer("102")).isMember("url"));
  command.Signal(SIGTERM);
  EXPECT_EQ(command.Wait().status, 0);
}

// Both modes keep a connection for the next request and close it once idle for its time; the
// counts name the connections and their requests.
TEST(CommandTest, KeepsAConnectionUntilIdleForItsTimeAndCountsIt)
{
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{}, {"--replay", TAVRO_RECORDING_FIXTURE_DIR}})
  {
    std::vector<std::string> args = {"--port", "0", "--idle-close", "100"};
    args.insert(args.end(), mode.begin(), mode.end());
    Process command(TAVRO_FAKE_SERVICE_COMMAND, args);
    const std::string first = command.ReadLine();
    ASSERT_EQ(first.rfind("port=", 0), 0u) << first << command.Wait().err;
    {
      RawConnection connection(std::stoi(first.substr(5)));
      EXPECT_EQ(connection.Get("login?login=demo&pass=demo"), 200);
      EXPECT_EQ(connection.Get("login?login=demo&pass=demo"), 200) << "on the same connection";
      EXPECT_TRUE(connection.AwaitClose());
    }
    command.Signal(SIGTERM);
    const Finished finished = command.Wait();
    EXPECT_EQ(finished.status, 0);
    if (mode.empty())
    {
      EXPECT_EQ(test_support::Lines(finished.err).back(),
                "connections 1, most requests in flight 1, most requests on one connection 2")
          << finished.err;
    }
  }
}

// The examples of --help are files that it serves as they are.
TEST(CommandTest, HelpShowsBothFilesInAFormThatItServes)
{
  const Finished help = test_support::RunToEnd(TAVRO_FAKE_SERVICE_COMMAND, {"--help"});
  ASSERT_EQ(help.status, 0);
  std::string catalogue, day;
  for (const std::string& line : test_support::Lines(help.out))
  {
    const std::string text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (text.rfind("{\"groups\":", 0) == 0)
      catalogue = text;
    if (text.rfind("{\"epg\":", 0) == 0)
      day = text;
  }
  ASSERT_NE(catalogue, "") << help.out;
  ASSERT_NE(day, "") << help.out;
  EXPECT_NE(help.out.find("CID_DDMMYY.json"), std::string::npos);
  const test_support::TempFolder temp("fake-command-help");
  std::ofstream(temp.Inside("catalogue.json")) << catalogue;
  std::filesystem::create_directories(temp.Inside("guide"));
  std::ofstream(temp.Inside("guide/101_050314.json")) << day;

  Process command(TAVRO_FAKE_SERVICE_COMMAND,
                  {"--port", "0", "--catalogue", temp.Inside("catalogue.json"), "--guide",
                   temp.Inside("guide")});
  GetOptions options = Through(command);
  ASSERT_FALSE(options.proxy.empty());
  const std::string cookie = SignInCookie(options);
  options.cookie = cookie.c_str();
  EXPECT_EQ(Get(ApiUrl("channel_list"), options).body, catalogue);
  EXPECT_EQ(Get(ApiUrl("epg?cid=101&day=050314"), options).body, day);
  EXPECT_EQ(ParseJson(Get(ApiUrl("epg?cid=101&day=060314"), options).body),
            ParseJson(R"({"epg":[]})"));
}

// A port that another server listens on is refused, in both modes, and the server keeps it.
TEST(CommandTest, RefusesAPortInUse)
{
  tavro_fake::FakeService holder;
  holder.Start();
  const std::string port = std::to_string(holder.Port());
  const std::string replay = TAVRO_RECORDING_FIXTURE_DIR;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--port", port}, {"--port", port, "--replay", replay}})
  {
    Process command(TAVRO_FAKE_SERVICE_COMMAND, args);
    const std::string first = command.ReadLine();
    if (!first.empty())
      command.Signal(SIGTERM);
    const Finished finished = command.Wait();
    EXPECT_EQ(first, "") << args.back();
    EXPECT_EQ(finished.status, 2) << args.back();
    EXPECT_EQ(finished.err,
              "tavro-fake-service: cannot listen on 127.0.0.1:" + port + ": the port is in use\n");
  }
  // Every request still reaches the server that held the port first.
  GetOptions options;
  options.proxy = holder.ProxyUrl();
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(ErrorCode(Get(ApiUrl("login?login=demo&pass=demo"), options).body), 0);
  EXPECT_EQ(holder.Requests().size(), 8u);
}

} // namespace
} // namespace tavro_fake_test
