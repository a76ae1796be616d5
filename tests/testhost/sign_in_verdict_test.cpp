// pvr-host's verdict on a failed create: the service's own refusal, told from a service that is
// broken or out of reach by the sign-in that pvr-host's proxy saw on the wire.
#include <json/json.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host_fixture.h"

namespace
{
using PvrHostTest = ServiceTest;

TEST_F(PvrHostTest, ARefusedCreateIsAResultWithItsNotificationAndTheSessionsStatus)
{
  const ProcessResult run = RunPvrHost(
      WithAddon({"--json", "--setting", "login=demo", "--setting", "password=wrong", "create"}));
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "pvr-host: create: the Tavro TV service refused the sign-in (\"Login to "
                     "Tavro TV failed.\"): check the login and password settings\n");
  const Json::Value line = Parse(run.out);
  EXPECT_EQ(line["result"], 6);
  ASSERT_EQ(line["notifications"].size(), 1u);
  EXPECT_EQ(line["notifications"][0]["type"], 2);
  EXPECT_EQ(line["notifications"][0]["text"], "Login to Tavro TV failed.");

  // With no service to reach the add-on says the same; the host tells the two apart.
  const ProcessResult unreachable = test_support::RunToEnd(
      PVR_HOST_PATH,
      WithAddon({"--setting", "login=demo", "--setting", "password=demo", "create", "destroy"}),
      {{"http_proxy",
        "http://127.0.0.1:" + std::to_string(tavro_fake::FakeService::UnusedLoopbackPort())}});
  EXPECT_EQ(unreachable.status, 3) << unreachable.err;
  EXPECT_EQ(unreachable.err.rfind("pvr-host: create: cannot reach the Tavro TV service at ", 0), 0u)
      << unreachable.err;
  EXPECT_NE(unreachable.out.find("destroy: "), std::string::npos) << unreachable.out;

  // No connection within its bound is out of reach too, not a slow answer.
  const ProcessResult unanswered = test_support::RunToEnd(
      PVR_HOST_PATH, WithAddon({"--setting", "login=demo", "--setting", "password=demo", "create"}),
      {{"http_proxy",
        "http://127.0.0.1:" + std::to_string(tavro_fake::FakeService::UnansweredLoopbackPort())}});
  EXPECT_EQ(unanswered.status, 3) << unanswered.err;
  EXPECT_EQ(unanswered.err.rfind("pvr-host: create: cannot reach the Tavro TV service at ", 0), 0u)
      << unanswered.err;
}

// The add-on answers 6 for every failed sign-in; what pvr-host saw of it on the wire tells a
// refusal (4) from a service that is broken or is not the service at all (3), in a session as
// among steps, without a sign-in of its own.
TEST_F(PvrHostTest, ARefusalIsToldFromABrokenServiceByTheSignInsAnswer)
{
  const std::string html = "<html><body><h1>404 Not Found</h1></body></html>";
  const struct
  {
    std::string what;
    std::function<void(tavro_fake::FakeService&)> fault;
    int status;
    std::string message; // after "pvr-host: " (and "create: " among steps)
  } cases[] = {
      {"a page not found", [&](auto& s) { s.Script("login", html, 404, "text/html"); }, 3,
       "the sign-in got an HTTP error, not the service's answer (HTTP 404, text/html, " +
           std::to_string(html.size()) + " bytes) from the Tavro TV service at "},
      {"a server error", [](auto& s) { s.ScriptFault("login", tavro_fake::Fault::HttpErrorHtml); },
       3, "the sign-in got an HTTP error, not the service's answer (HTTP 500, text/html, "},
      {"a server error with JSON",
       [](auto& s) { s.Script("login", R"({"message":"Service Unavailable"})", 503); }, 3,
       "the sign-in got an HTTP error, not the service's answer (HTTP 503, application/json, "},
      {"the service's error object with too many requests",
       [](auto& s) { s.Script("login", R"({"error":{"code":3}})", 429); }, 3,
       "the sign-in got an HTTP error, not the service's answer (HTTP 429, application/json, "},
      // An error status is no refusal whatever its body: a moved API must not look like a wrong
      // password.
      {"the service's error object with a client error status",
       [](auto& s) { s.Script("login", R"({"error":{"code":12}})", 403); }, 3,
       "the sign-in got an HTTP error, not the service's answer (HTTP 403, application/json, "},
      {"a moved API's JSON", [](auto& s) { s.Script("login", R"({"message":"Not Found"})", 404); },
       3,
       "the sign-in got an HTTP error, not the service's answer (HTTP 404, application/json, 23 "
       "bytes) from the Tavro TV service at "},
      {"text", [](auto& s) { s.Script("login", "welcome", 200, "text/plain; charset=utf-8"); }, 3,
       "the sign-in got an answer that is not the service's JSON (HTTP 200, text/plain, 7 bytes) "
       "from the Tavro TV service at "},
      {"truncated JSON", [](auto& s) { s.Script("login", R"({"sid":"abc","sid_na)"); }, 3,
       "the sign-in got an answer that is not the service's JSON (HTTP 200, application/json, "},
      {"a connection reset mid-answer",
       [](auto& s) { s.ScriptFault("login", tavro_fake::Fault::ResetMidBody); }, 3,
       "the sign-in's answer broke off (HTTP 200, application/json, "},
      {"a connection closed unanswered",
       [](auto& s) { s.ScriptFault("login", tavro_fake::Fault::RefuseConnection); }, 3,
       "the connection closed with no answer to the sign-in ("},
      {"a session that no cookie can carry",
       [](auto& s) { s.Script("login", R"({"sid":"a b","sid_name":"TAVROSID"})"); }, 3,
       "the sign-in got a session that the add-on cannot send back as a cookie from the Tavro TV "
       "service at "},
      {"JSON without a session", [](auto& s) { s.Script("login", "{}"); }, 3,
       "the sign-in's answer held neither a session nor the service's refusal (HTTP 200, "
       "application/json, 2 bytes) from the Tavro TV service at "},
      {"an error that is no refusal",
       [](auto& s) { s.Script("login", R"({"error":"Wrong login or password"})"); }, 3,
       "the sign-in's answer held neither a session nor the service's refusal (HTTP 200, "},
      {"the expiry's error object", [](auto& s) { s.Script("login", R"({"error":{"code":11}})"); },
       3, "the sign-in's answer held neither a session nor the service's refusal (HTTP 200, "},
      {"the service's refusal",
       [](auto& s) { s.Script("login", R"({"error":{"code":3,"message":"bad password"}})"); }, 4,
       "the Tavro TV service refused the sign-in (\"Login to Tavro TV failed.\"): check the login "
       "and password settings"},
      {"a wrong password", [](auto&) {}, 4, "the Tavro TV service refused the sign-in"},
  };
  for (const bool session : {false, true})
    for (const auto& c : cases)
    {
      c.fault(m_service);
      const int loginsBefore = m_service.Count("login");
      const std::string password = c.what == "a wrong password" ? "wrong" : "demo";
      const ProcessResult run =
          RunPvrHost(WithAddon({"--setting", "login=demo", "--setting", "password=" + password,
                                session ? "session" : "create"}));
      m_service.ClearScripts();
      const std::string what = c.what + (session ? " (session)" : " (create)");
      EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
      EXPECT_EQ(run.err.rfind("pvr-host: " + std::string(session ? "" : "create: ") + c.message, 0),
                0u)
          << what << ": " << run.err;
      EXPECT_EQ(Lines(run.err).size(), 1u) << what << ": " << run.err;
      EXPECT_EQ(m_service.Count("login") - loginsBefore, 1) << what << ": no sign-in of its own";
    }
  EXPECT_EQ(m_service.Count("channel_list"), 0);
}

// Among steps, the first failed create gives the status by its own sign-in, not a later one's.
TEST_F(PvrHostTest, EachCreateIsJudgedByItsOwnSignIn)
{
  m_service.Script("login", R"({"error":{"code":3}})");
  m_service.Script("login", "<html></html>", 502, "text/html");
  const ProcessResult refusedFirst =
      RunPvrHost(WithAddon({"--setting", "login=demo", "--setting", "password=demo", "create",
                            "create", "create", "destroy"}));
  EXPECT_EQ(refusedFirst.status, 4) << refusedFirst.err;
  EXPECT_NE(refusedFirst.out.find("create: 0 (ok)"), std::string::npos) << refusedFirst.out;

  m_service.Script("login", "<html></html>", 502, "text/html");
  const ProcessResult brokenFirst = RunPvrHost(WithAddon(
      {"--setting", "login=demo", "--setting", "password=wrong", "create", "create", "destroy"}));
  EXPECT_EQ(brokenFirst.status, 3) << brokenFirst.err;
  EXPECT_NE(brokenFirst.err.find("(HTTP 502, text/html, 13 bytes)"), std::string::npos)
      << brokenFirst.err;
}

// Silence after the connection is accepted lasts the add-on's bound, so the library with time
// bounds of a few seconds waits it out here.
TEST_F(PvrHostTest, NoAnswerWithinTheAddonsBoundIsNoRefusal)
{
  // A listener that the system completes connections for, and that never reads one.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  m_service.ScriptFaultAlways("login", tavro_fake::Fault::Stall);
  const struct
  {
    std::string proxy;
    std::string step;
  } cases[] = {{m_service.ProxyUrl(), "create"},
               {m_service.ProxyUrl(), "session"},
               {silent, "create"},
               {silent, "session"}};
  for (const auto& c : cases)
  {
    const ProcessResult run =
        test_support::RunToEnd(PVR_HOST_PATH,
                               {"--addon", TAVRO_LOW_BOUNDS_ADDON_PATH, "--setting", "login=demo",
                                "--setting", "password=demo", c.step},
                               {{"http_proxy", c.proxy}});
    EXPECT_EQ(run.status, 3) << c.proxy << " " << c.step << ": " << run.err;
    EXPECT_NE(run.err.find("no answer to the sign-in within the add-on's time bound from the "
                           "Tavro TV service at "),
              std::string::npos)
        << c.proxy << " " << c.step << ": " << run.err;
  }
  close(listener);
}
} // namespace
