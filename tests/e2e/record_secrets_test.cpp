// What pvr-host --record leaves out of a recording when the secrets look like the service's own
// data: a session id of digits only that a redirect carries, a login of digits that an answer
// echoes, and credentials too short to mark outside the sign-in; each recording replayed alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "exchange.h"
#include "fake_service.h"
#include "processes.h"
#include "recording_dir.h"
#include "temp_folder.h"

namespace
{
using tavro_recording::Exchange;

const std::vector<std::string> kSteps = {"--json",    "create",        "channels:tv",
                                         "groups:tv", "members:Sport", "destroy"};

struct Recorded
{
  e2e::Finished live;
  std::string text; // every file of the folder, its name and its content
};

std::vector<std::string> Args(const std::string& login, const std::string& password,
                              const std::string& dir)
{
  std::vector<std::string> args = {"--addon",        TAVRO_ADDON_PATH, "--setting",
                                   "login=" + login, "--setting",      "password=" + password};
  if (!dir.empty())
    args.insert(args.end(), {"--record", dir});
  args.insert(args.end(), kSteps.begin(), kSteps.end());
  return args;
}

Recorded Record(tavro_fake::FakeService& fake, const std::string& login,
                const std::string& password, const std::string& dir)
{
  fake.Start();
  Recorded recorded;
  recorded.live = e2e::RunPvrHost(Args(login, password, dir), e2e::ThroughProxy(fake.ProxyUrl()));
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    recorded.text += entry.path().filename().string() + "\n" + e2e::ReadFile(entry.path().string());
  return recorded;
}

// The same steps against the replay of the recording, with other credentials.
e2e::Finished Replayed(const std::string& dir, std::string& log)
{
  e2e::FakeCommand replay({"--replay", dir});
  EXPECT_GT(replay.Port(), 0);
  const e2e::Finished run =
      e2e::RunPvrHost(Args("someone", "else", ""), e2e::ThroughProxy(replay.ProxyUrl()));
  log = replay.Stop();
  return run;
}

// The service hands the catalogue request on with the session id in the address's query, as
// "…/channel_list?sid=12345678901", and the catalogue names the account: neither the id nor
// the login stays, in the redirect, the parameters of the hop or the answer.
TEST(RecordSecretsTest, KeepsNoDigitsOnlySessionIdOfARedirectNorALoginThatAnAnswerEchoes)
{
  const std::string login = "7654321";
  const std::string password = "135790";
  tavro_fake::FakeService fake;
  fake.ClearAccounts();
  fake.AddAccount(login, password);
  fake.HandOutNumericSessionIds(true);
  fake.EchoLoginInCatalogue(true);
  fake.ScriptFault("channel_list", tavro_fake::Fault::RedirectWithSession);
  const test_support::TempFolder temp("digits-recording");
  const std::string dir = temp.Inside("recording");
  const Recorded recorded = Record(fake, login, password, dir);
  ASSERT_EQ(recorded.live.status, 0) << recorded.live.err;

  std::set<std::string> sessions;
  bool redirected = false;
  for (const tavro_fake::Request& request : fake.Requests())
  {
    if (request.cookie.rfind("TAVROSID=", 0) == 0)
      sessions.insert(request.cookie.substr(9));
    redirected = redirected || (request.redirected && request.HasParam("sid"));
  }
  ASSERT_EQ(sessions.size(), 1u);
  ASSERT_EQ(sessions.begin()->find_first_not_of("0123456789"), std::string::npos);
  ASSERT_TRUE(redirected) << "the catalogue came through the redirect that carries the id";
  for (const std::string& secret : {login, password, *sessions.begin()})
    EXPECT_EQ(recorded.text.find(secret), std::string::npos) << secret << "\n" << recorded.text;
  EXPECT_NE(recorded.text.find("/redirected/channel_list?sid=RECORDED-SESSION-1\""),
            std::string::npos)
      << recorded.text;
  EXPECT_NE(recorded.text.find(R"("params": {"sid": "RECORDED-SESSION-1"})"), std::string::npos);
  EXPECT_NE(recorded.text.find(R"(\"login\":\"<login>\")"), std::string::npos);
  EXPECT_EQ(e2e::Lines(recorded.live.err).back().find("beware"), std::string::npos)
      << recorded.live.err;

  std::string log;
  const e2e::Finished again = Replayed(dir, log);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, recorded.live.out);
  EXPECT_EQ(log, "") << "every request was in the recording";
}

// A login such as "101" is a channel id too: it is marked in the sign-in alone, so that the
// catalogue keeps its channels and replays alike, and the closing line says so.
TEST(RecordSecretsTest, MarksAShortLoginInTheSignInAloneAndWarnsOfIt)
{
  tavro_fake::FakeService fake;
  fake.ClearAccounts();
  fake.AddAccount("101", "4711");
  const test_support::TempFolder temp("short-recording");
  const std::string dir = temp.Inside("recording");
  const Recorded recorded = Record(fake, "101", "4711", dir);
  ASSERT_EQ(recorded.live.status, 0) << recorded.live.err;
  ASSERT_NE(recorded.live.out.find(R"("uniqueId":101,)"), std::string::npos) << recorded.live.out;

  std::vector<Exchange> exchanges;
  std::string error;
  ASSERT_TRUE(tavro_recording::ReadRecording(dir, exchanges, error)) << error;
  ASSERT_FALSE(exchanges.empty());
  EXPECT_EQ(exchanges[0].function, "login");
  EXPECT_EQ(exchanges[0].params, (std::vector<std::pair<std::string, std::string>>{
                                     {"login", "<login>"}, {"pass", "<password>"}}));
  EXPECT_EQ(e2e::Lines(recorded.live.err).back(),
            "pvr-host: the recording " + dir + " holds " + std::to_string(exchanges.size()) +
                " exchanges; beware: the login and the password are shorter than 6 characters "
                "and marked in the sign-in alone: read the files before you send them");

  std::string log;
  const e2e::Finished again = Replayed(dir, log);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, recorded.live.out);
  EXPECT_EQ(log, "");
}
} // namespace
