// The service client's session: sign-in, the session cookie, renewal on code 11, sign-out.
#include <cctype>
#include <memory>

#include <curl/curl.h>

#include "TavroTV.h"
#include "build_config.h"
#include "service_fixture.h"

namespace
{
using Names = std::vector<std::string>;
// The code is the number 11 inside an "error" object, the form that makes the client renew its
// session. The near misses in EveryOtherAnswerIsReturnedUnchangedWithoutRenewal must not.
const char* const kExpired = R"({"error":{"code":11,"message":"Session expired"}})";

class SessionTest : public ServiceTest
{
protected:
  // The constructor itself signs in and throws when refused, so a returned client holds a live
  // session. Clearing the requests afterwards drops that "login", so requests[0] in a test is the
  // first one after sign-in.
  std::unique_ptr<TavroTV> SignIn(const std::string& login = "demo",
                                  const std::string& password = "demo")
  {
    auto client = std::make_unique<TavroTV>(login, password);
    fake.ClearRequests();
    return client;
  }
};

TEST_F(SessionTest, SignInSendsTheCredentialsEncodedLoginFirstWithoutACookie)
{
  // Each character probes one encoding rule: "ü" is two UTF-8 bytes and becomes %C3%BC, a bare "&"
  // or "=" would split the query, and the space must become %20 while the real "+" becomes %2B.
  // The raw query pins order and encoding; Param compares the decoded values.
  const std::string login = "ünï";
  const std::string password = "p&w=x y+zé";
  fake.AddAccount(login, password);
  TavroTV client(login, password);
  const auto requests = fake.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("login", requests[0].function);
  EXPECT_EQ("login=%C3%BCn%C3%AF&pass=p%26w%3Dx%20y%2Bz%C3%A9", requests[0].rawQuery);
  EXPECT_EQ(login, requests[0].Param("login"));
  EXPECT_EQ(password, requests[0].Param("pass"));
  EXPECT_EQ("", requests[0].cookie);
}

TEST_F(SessionTest, EveryLaterRequestCarriesTheSessionCookie)
{
  auto client = SignIn();
  const std::string answer = client->CallApiFunction("channel_list", {}).value;
  EXPECT_NE(std::string::npos, answer.find("\"groups\""));
  const auto requests = fake.Requests();
  ASSERT_EQ(1u, requests.size());
  // An empty parameter map must add no "?" to the address.
  EXPECT_FALSE(requests[0].hasQuestionMark);
  // rfind with position 0 matches only at the start, so 0 means "begins with". The size check then
  // shows that a value follows the name.
  EXPECT_EQ(0u, requests[0].cookie.rfind("TAVROSID=", 0)) << requests[0].cookie;
  EXPECT_GT(requests[0].cookie.size(), std::string("TAVROSID=").size());
}

TEST_F(SessionTest, RefusedSignInsThrow)
{
  struct Case
  {
    const char* name;
    const char* login;
    const char* answer; // scripted "login" answer; null for the fake's own
  };
  const Case cases[] = {
      {"wrong password", "nobody", nullptr},
      {"empty credentials", "", nullptr},
      {"sid without sid_name", "demo", R"({"sid":"abc"})"},
      {"sid_name without sid", "demo", R"({"sid_name":"S"})"},
      {"error page", "demo", "<html><body>Bad gateway</body></html>"},
      {"empty answer", "demo", ""},
      {"header injection", "demo", "{\"sid\":\"a\\r\\nX-Evil: 1\",\"sid_name\":\"S\"}"},
  };
  for (const Case& c : cases)
  {
    // A null answer leaves the fake to judge the login itself, whereas "" is scripted and sent as
    // an empty body.
    if (c.answer != nullptr)
      fake.Script("login", c.answer);
    // Caught by hand rather than with EXPECT_THROW, so that the text of what() can be checked too.
    // ADD_FAILURE does not stop the loop, so the remaining cases still run.
    try
    {
      TavroTV client(c.login, "");
      ADD_FAILURE() << c.name << ": no exception";
    }
    catch (const AuthFailedException& e)
    {
      EXPECT_STREQ("std::exception", e.what()) << c.name;
    }
  }
  // Requests are not cleared between cases, so the seven cases add up to seven requests. A
  // constructor that throws runs no destructor, hence no "logout" either.
  EXPECT_EQ(std::size(cases), fake.Requests().size()) << "one request each, and no sign-out";
}

TEST_F(SessionTest, NoServiceMeansARefusedSignIn)
{
  // Replaces the route that SetUp made with a port where nothing listens, so the connection itself
  // fails. The next fixture's SetUp points the route back at its own fake.
  setenv(
      "http_proxy",
      ("http://127.0.0.1:" + std::to_string(tavro_fake::FakeService::UnusedLoopbackPort())).c_str(),
      1);
  EXPECT_THROW(TavroTV("demo", "demo"), AuthFailedException);
}

TEST_F(SessionTest, AnExpiredSessionIsRenewedAndTheCallRepeatedOnce)
{
  auto client = SignIn();
  // Only the service forgets the session; the client still holds its cookie and learns of the
  // expiry from the next answer.
  fake.ExpireSessions();
  const std::string answer = client->CallApiFunction("channel_list", {}).value;
  EXPECT_NE(std::string::npos, answer.find("\"groups\"")) << answer;
  EXPECT_EQ((Names{"channel_list", "login", "channel_list"}), Functions(fake));
  const auto requests = fake.Requests();
  EXPECT_EQ("demo", requests[1].Param("pass"));
  EXPECT_NE(requests[0].cookie, requests[2].cookie) << "the repeat carries the new session";
  EXPECT_EQ(requests[0].cookie, requests[1].cookie) << "the re-login carries the old one";
}

TEST_F(SessionTest, ARepeatedExpiryIsReturnedAndEveryCallCostsThreeRequests)
{
  auto client = SignIn();
  // Only "epg" is scripted, so each renewal succeeds and yet the repeated call is told again that
  // the session expired. One call thus costs epg, login, epg: 3 requests after the first call, 6
  // after the second.
  fake.ScriptAlways("epg", kExpired);
  for (int call = 1; call <= 2; ++call)
  {
    EXPECT_EQ(kExpired, client->CallApiFunction("epg", {{"cid", "1"}, {"day", "010114"}}).value);
    EXPECT_EQ(3u * call, fake.Requests().size());
  }
  EXPECT_EQ((Names{"epg", "login", "epg", "epg", "login", "epg"}), Functions(fake));
}

TEST_F(SessionTest, ARenewalThatIsItselfAnsweredWithCodeElevenDoesNotNest)
{
  auto client = SignIn();
  fake.ExpireSessions();
  // If the renewal went through the same expiry handling as other calls, this answer would cause a
  // second "login" in the list below.
  fake.Script("login", kExpired);
  client->CallApiFunction("get_url", {{"cid", "101"}});
  EXPECT_EQ((Names{"get_url", "login", "get_url"}), Functions(fake));
}

TEST_F(SessionTest, EveryOtherAnswerIsReturnedUnchangedWithoutRenewal)
{
  auto client = SignIn();
  // The first four bodies each miss the expiry form by one detail: another code, the code as a
  // string, the error as a bare number, an array at the root. The last two show that an HTTP error
  // status does not replace the body.
  const std::pair<const char*, int> answers[] = {
      {R"({"error":{"code":12,"message":"No such thing"}})", 200},
      {R"({"error":{"code":"11"}})", 200},
      {R"({"error":11})", 200},
      {R"([{"error":{"code":11}}])", 200},
      {R"({"result":"ok"})", 200},
      {"<html><body>Not found</body></html>", 404},
      {"<html><body>Internal error</body></html>", 500},
  };
  for (const auto& [body, status] : answers)
  {
    fake.Script("get_url", body, status, "text/html");
    EXPECT_EQ(body, client->CallApiFunction("get_url", {{"cid", "1"}}).value);
  }
  EXPECT_EQ(std::size(answers), fake.Requests().size());
}

TEST_F(SessionTest, ARenewalUnderAnotherCookieNameAddsASecondCookie)
{
  auto client = SignIn();
  fake.SetCookieName("ALT");
  fake.ExpireSessions();
  client->CallApiFunction("channel_list", {});
  client->CallApiFunction("channel_list", {});
  const auto requests = fake.Requests();
  // The first call takes three requests (expired, login, repeat) and the second takes one, so
  // requests[3] is a call made after the renewal has settled.
  ASSERT_EQ(4u, requests.size());
  const std::string& cookie = requests[3].cookie;
  EXPECT_EQ(0u, cookie.rfind("ALT=", 0)) << cookie;
  EXPECT_NE(std::string::npos, cookie.find("; TAVROSID=")) << cookie;
}

TEST_F(SessionTest, AFailedRenewalKeepsTheOldCookie)
{
  auto client = SignIn();
  client->CallApiFunction("channel_list", {});
  const std::string cookie = fake.Requests().back().cookie;
  fake.ExpireSessions();
  // A 503 is a failed renewal but not a refusal: the call is still repeated, with the old cookie.
  // Requests 1 to 3 are the expired call, the login and that repeat.
  fake.Script("login", R"({"message":"Service Unavailable"})", 503);
  client->CallApiFunction("channel_list", {});
  const auto requests = fake.Requests();
  ASSERT_EQ(4u, requests.size());
  EXPECT_EQ(cookie, requests[3].cookie);
}

// The account's password changed on the service while the client ran, and its session expired:
// the renewal is refused, and it is the client's last sign-in, as more refused sign-ins could
// get the account locked. Every later call fails at once with the refusal and sends nothing, the
// sign-out included.
TEST_F(SessionTest, ARefusedRenewalIsTheLastSignIn)
{
  // A point in time in Unix seconds, not the length of a day.
  constexpr long kDay = 1393977600; // 5 March 2014, 00:00 UTC
  auto client = SignIn();
  fake.AddAccount("demo", "changed");
  fake.ExpireSessions();
  for (int call = 1; call <= 5; ++call)
  {
    const tavro::Outcome<StreamAddress> url = client->GetUrl(101);
    EXPECT_EQ(url.value.url, "") << call;
    EXPECT_EQ(url.failure, tavro::Failure::Refused) << call;
  }
  EXPECT_EQ(client->GetChannelList().failure, tavro::Failure::Refused);
  EXPECT_EQ(client->GetEpg(101, kDay, kDay + 3600).failure, tavro::Failure::Refused);
  EXPECT_EQ(client->CallApiFunction("get_url", {{"cid", "101"}}).failure, tavro::Failure::Refused);
  client.reset();
  // Only the first GetUrl reaches the service, and after the refused login it is not repeated. The
  // four further GetUrl calls, the three other calls and the destructor add nothing.
  EXPECT_EQ((Names{"get_url", "login"}), Functions(fake));
}

TEST_F(SessionTest, DestructionSignsOutAndRenewsForIt)
{
  auto client = SignIn();
  client.reset();
  EXPECT_EQ((Names{"logout"}), Functions(fake));
  EXPECT_EQ(0, fake.LiveSessions());

  client = SignIn();
  fake.ExpireSessions();
  client.reset();
  // The first "logout" meets the expired session, so the client signs in again and the second
  // "logout" closes the session just opened.
  EXPECT_EQ((Names{"logout", "login", "logout"}), Functions(fake));
}
// The session cookie is the account's: a redirect of an API call takes it along only to the
// service's own host and port. Every hop reaches the fake through the proxy, whatever its name;
// the hop back to the service answers the call.
TEST_F(SessionTest, ARedirectCarriesTheCookieOnlyToTheServiceHostAndPort)
{
  const std::string base = TAVRO_API_BASE_URL;
  const std::string authority = base.substr(7, base.find('/', 7) - 7); // after "http://"
  std::string upper = authority;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string path = base.substr(7 + authority.size()) + "get_url?cid=101";
  struct Case
  {
    std::string authority;
    bool cookie;
    std::string host; // as the Host header names it: libcurl leaves out the default port
  };
  // Another port on the same host counts as elsewhere, while upper case and an explicit :80 still
  // name the service, since host names ignore case and 80 is the default port of http.
  const Case cases[] = {{"elsewhere.example", false, "elsewhere.example"},
                        {"elsewhere.example:8080", false, "elsewhere.example:8080"},
                        {authority + ":8080", false, authority + ":8080"},
                        {upper, true, upper},
                        {authority + ":80", true, authority}};
  auto client = SignIn();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.authority);
    fake.ClearRequests();
    // The two redirects are used up in order: the first leads to the case's host, the second back
    // to the service, where the fake's own answer ends the chain. That makes three requests.
    fake.ScriptRedirect("get_url", "http://" + c.authority + path);
    fake.ScriptRedirect("get_url", base + "get_url?cid=101");
    const std::string answer = client->CallApiFunction("get_url", {{"cid", "101"}}).value;
    EXPECT_NE(std::string::npos, answer.find("/live/101/")) << answer;
    const auto requests = fake.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(0u, requests[0].cookie.rfind("TAVROSID=", 0)) << requests[0].cookie;
    EXPECT_EQ(c.host, requests[1].host);
    EXPECT_EQ(c.cookie, requests[1].hasCookieHeader) << requests[1].cookie;
    if (c.cookie)
    {
      EXPECT_EQ(requests[0].cookie, requests[1].cookie);
    }
    EXPECT_EQ(requests[0].cookie, requests[2].cookie) << "back at the service";
  }
}

TEST_F(SessionTest, OnlyPlainHttpRedirectsAreFollowed)
{
  auto client = SignIn();
  const std::string base = TAVRO_API_BASE_URL;
  // substr(4) drops "http", so the target differs from the service's own address in its scheme
  // alone.
  fake.ScriptRedirect("get_url", "https" + base.substr(4) + "get_url?cid=101");
  EXPECT_EQ("", client->CallApiFunction("get_url", {{"cid", "101"}}).value);
  EXPECT_EQ(1u, fake.Requests().size());
}

// libcurl's own resolver blocks without any bound when signals are off, as they must be in the
// media center; only an asynchronous one lets the connect bound cover the name look-up.
TEST(HttpBounds, NameLookUpsRunInAnAsynchronousResolver)
{
  // The features are a bit mask of the libcurl that the test runs with, so this checks the
  // library's build and needs no fake service.
  EXPECT_NE(0, curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_ASYNCHDNS);
}
} // namespace
