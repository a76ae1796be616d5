// The fake's session rules, request record and scripted answers, seen through real HTTP.
#include "fake_fixture.h"

namespace tavro_fake_test
{
namespace
{

using tavro_fake::Request;

// The cookie is built by hand from the answer here, where SignIn would take the name from
// sid_name, so a changed default name shows up.
TEST_F(FakeServiceTest, LoginHandsOutASessionThatOpensTheOtherFunctions)
{
  const Reply login = Call("login?login=demo&pass=demo");
  EXPECT_EQ(login.status, 200);
  EXPECT_EQ(login.contentType, "application/json");
  const Json::Value answer = ParseJson(login.body);
  EXPECT_EQ(answer["sid_name"].asString(), "TAVROSID");
  EXPECT_FALSE(answer["sid"].asString().empty());

  const std::string cookie = "TAVROSID=" + answer["sid"].asString();
  EXPECT_TRUE(ParseJson(Call("channel_list", cookie.c_str()).body)["groups"].isArray());
  EXPECT_NE(SignIn(), cookie) << "every login starts a session of its own";
}

// Code 11 is the answer to a request without a live session, so a refused login must carry some
// other nonzero code for a client to tell the two apart. The cases cover a wrong password, an
// unknown login, either parameter missing, another account's password and empty values.
TEST_F(FakeServiceTest, RefusesWrongCredentialsWithAnErrorOtherThanExpiry)
{
  fake.AddAccount("anna", "s3cret");
  for (const char* query : {"login=demo&pass=wrong", "login=nobody&pass=demo", "login=demo",
                            "pass=demo", "login=anna&pass=demo", "login=&pass="})
  {
    SCOPED_TRACE(query);
    const std::string body = Call(std::string("login?") + query).body;
    EXPECT_NE(ErrorCode(body), 0);
    EXPECT_NE(ErrorCode(body), 11);
    EXPECT_FALSE(ParseJson(body).isMember("sid"));
  }
  // The six refusals left no session behind, so the one good login brings the count to exactly 1.
  EXPECT_EQ(fake.LiveSessions(), 0);
  SignIn("anna", "s3cret");
  EXPECT_EQ(fake.LiveSessions(), 1);
}

// The session is checked before the function is looked up: no_such_function gives 11 without a
// session and 1 with one.
TEST_F(FakeServiceTest, AnswersCode11WithoutALiveSession)
{
  const std::string live = SignIn();
  // Cuts the id out after the first '=', so that otherName carries a live id under a name that the
  // fake did not hand out.
  const std::string sid = live.substr(live.find('=') + 1);
  const std::string otherName = "OTHER=" + sid;
  const std::string unknown = "TAVROSID=nosuchsession";
  for (const char* cookie :
       {static_cast<const char*>(nullptr), "", unknown.c_str(), otherName.c_str()})
    for (const char* function : {"channel_list", "epg?cid=101&day=050314", "get_url?cid=101",
                                 "logout", "no_such_function"})
    {
      SCOPED_TRACE(std::string(function) + " with cookie " + (cookie ? cookie : "(none)"));
      EXPECT_EQ(ErrorCode(Call(function, cookie).body), 11);
    }
  EXPECT_EQ(ErrorCode(Call("no_such_function", live.c_str()).body), 1);
}

// Without a proxy libcurl sends only the path as the target; through one it sends the whole URL.
// Both must reach the same function, whatever the host named.
TEST_F(FakeServiceTest, AcceptsOriginFormAndAnyHost)
{
  GetOptions direct;
  const std::string origin = "http://127.0.0.1:" + std::to_string(fake.Port());
  EXPECT_TRUE(ParseJson(Get(origin + "/v2.0/json/login?login=demo&pass=demo", direct).body)
                  .isMember("sid"));
  GetOptions proxied;
  proxied.proxy = fake.ProxyUrl();
  EXPECT_TRUE(
      ParseJson(
          Get("http://elsewhere.example:8080/v2.0/json/login?login=demo&pass=demo", proxied).body)
          .isMember("sid"));
  EXPECT_EQ(Get(origin + "/other/login?login=demo&pass=demo", direct).status, 404);

  const std::vector<Request> requests = fake.Requests();
  // The request answered with 404 is recorded too, hence three. The targets are compared unparsed,
  // which proves that both forms were really sent.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/v2.0/json/login?login=demo&pass=demo");
  EXPECT_EQ(requests[1].target,
            "http://elsewhere.example:8080/v2.0/json/login?login=demo&pass=demo");
  EXPECT_EQ(requests[1].function, "login");
}

// The record keeps the raw query beside the decoded parameters, and holds refused requests as well
// as served ones.
TEST_F(FakeServiceTest, RecordsRequestsAsReceived)
{
  fake.AddAccount("a b", "p&=+ \xC3\xA9~");
  // The query must be split at '&' and '=' before it is decoded: %26, %3D and %2B become "&=+"
  // inside the password, and decoding first would cut it apart.
  const std::string query = "login=a%20b&pass=p%26%3D%2B%20%C3%A9~";
  const std::string cookie = SignInRaw(query);
  Call("logout", cookie.c_str());
  Call("get_url?cid=-5&cid=7&flag", "");

  const std::vector<Request> requests = fake.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].function, "login");
  EXPECT_EQ(requests[0].rawQuery, query);
  EXPECT_TRUE(requests[0].hasQuestionMark);
  EXPECT_EQ(requests[0].Param("login"), "a b");
  EXPECT_EQ(requests[0].Param("pass"), "p&=+ \xC3\xA9~");
  EXPECT_FALSE(requests[0].hasCookieHeader);

  EXPECT_EQ(requests[1].function, "logout");
  EXPECT_FALSE(requests[1].hasQuestionMark);
  EXPECT_TRUE(requests[1].params.empty());
  EXPECT_TRUE(requests[1].hasCookieHeader);
  EXPECT_EQ(requests[1].cookie, cookie);

  // Duplicates stay in the order sent, and a name without '=' gets an empty value. Param returns
  // the first match, -5 here, and "" for an absent name, so only params tells an absent name from
  // an empty value.
  const std::vector<std::pair<std::string, std::string>> params = {
      {"cid", "-5"}, {"cid", "7"}, {"flag", ""}};
  EXPECT_EQ(requests[2].params, params);
  EXPECT_EQ(requests[2].Param("cid"), "-5");
  EXPECT_EQ(requests[2].Param("missing"), "");
  EXPECT_EQ(fake.Count("login"), 1);
  EXPECT_EQ(fake.Count("get_url"), 1);
  fake.ClearRequests();
  EXPECT_TRUE(fake.Requests().empty());
}

// Three ways for a session to end, each seen as code 11 on a cookie that worked before or was
// freshly handed out.
TEST_F(FakeServiceTest, SessionsEndOnLogoutOnCommandAndAfterARequestBudget)
{
  std::string cookie = SignIn();
  EXPECT_EQ(ParseJson(Call("logout", cookie.c_str()).body)["result"].asString(), "ok");
  EXPECT_EQ(ErrorCode(Call("logout", cookie.c_str()).body), 11);

  cookie = SignIn();
  // Two sessions are open at once, to show that ExpireSessions ends both and not just the latest.
  const std::string second = SignIn();
  fake.ExpireSessions();
  EXPECT_EQ(ErrorCode(Call("channel_list", cookie.c_str()).body), 11);
  EXPECT_EQ(ErrorCode(Call("channel_list", second.c_str()).body), 11);

  // With a budget of 2 the login is not counted: requests one and two are served and the third
  // gets 11. The second round shows that a new session starts with a full budget.
  fake.ExpireSessionsAfter(2);
  for (int round = 0; round < 2; ++round)
  {
    cookie = SignIn();
    EXPECT_EQ(ErrorCode(Call("channel_list", cookie.c_str()).body), 0);
    EXPECT_EQ(ErrorCode(Call("get_url?cid=101", cookie.c_str()).body), 0);
    EXPECT_EQ(ErrorCode(Call("channel_list", cookie.c_str()).body), 11);
  }
  // Zero lifts the limit, so five requests pass where the former budget would have stopped the
  // third. ErrorCode gives 0 when the answer holds no error object.
  fake.ExpireSessionsAfter(0);
  cookie = SignIn();
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(ErrorCode(Call("get_url?cid=101", cookie.c_str()).body), 0);
}

// A session stays reachable under the name it was handed out with, even after the name changes,
// and a header holding both cookies is accepted too.
TEST_F(FakeServiceTest, CookieNameAppliesToLaterLogins)
{
  const std::string before = SignIn();
  fake.SetCookieName("OTHERSID");
  const std::string after = SignIn();
  // rfind from position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(after.rfind("OTHERSID=", 0), 0u);
  const std::string both = before + "; " + after;
  for (const std::string& cookie : {before, after, both})
    EXPECT_EQ(ErrorCode(Call("channel_list", cookie.c_str()).body), 0) << cookie;
}

// Session ids of digits only, and a catalogue that names the account, for later logins.
TEST_F(FakeServiceTest, NumericSessionIdsAndTheLoginInTheCatalogueComeWhenAsked)
{
  // This session is opened before the switches are set; the last check shows that its id still
  // works afterwards.
  const std::string before = SignIn();
  EXPECT_FALSE(ParseJson(Call("channel_list", before.c_str()).body).isMember("login"));
  fake.HandOutNumericSessionIds(true);
  fake.EchoLoginInCatalogue(true);
  const std::string after = SignIn();
  // The search begins behind "TAVROSID=", so only the id is examined; npos means that no character
  // other than a digit was found.
  EXPECT_EQ(after.find_first_not_of("0123456789", std::string("TAVROSID=").size()),
            std::string::npos)
      << after;
  const Json::Value catalogue = ParseJson(Call("channel_list", after.c_str()).body);
  EXPECT_EQ(catalogue["login"], "demo");
  EXPECT_FALSE(catalogue["groups"].empty());
  EXPECT_EQ(ErrorCode(Call("channel_list", before.c_str()).body), 0) << "the earlier one lives";
}

// An account with a catalogue of its own gets it; the others keep the service's, and the channels
// of both can be tuned.
TEST_F(FakeServiceTest, AnAccountsOwnCatalogueIsItsAlone)
{
  fake.SetCatalogue(R"({"groups":[{"name":"A","channels":[{"id":"101","name":"One"}]}]})");
  fake.AddAccount("two", "two");
  fake.SetAccountCatalogue("two",
                           R"({"groups":[{"name":"B","channels":[{"id":"501","name":"Five"}]}]})");
  // Both sessions are open together, so the catalogue must follow the account behind the cookie
  // rather than the latest login.
  const std::string demo = SignIn();
  const std::string two = SignIn("two", "two");
  EXPECT_EQ(ParseJson(Call("channel_list", demo.c_str()).body)["groups"][0]["name"], "A");
  EXPECT_EQ(ParseJson(Call("channel_list", two.c_str()).body)["groups"][0]["name"], "B");
  // Channel 501 is only in the catalogue of "two", yet the session of "demo" gets an address for
  // it: tuning is not limited to the account's own list.
  for (const char* cid : {"101", "501"})
    EXPECT_TRUE(
        ParseJson(Call(std::string("get_url?cid=") + cid, demo.c_str()).body)["url"].isString())
        << cid;
}

// Scripts queue per function and each is used up by one request. They come before the session
// check, so the calls need no cookie.
TEST_F(FakeServiceTest, ScriptedAnswersComeFirstInOrderThenTheBuiltInOnes)
{
  fake.Script("channel_list", R"({"groups":[]})");
  fake.Script("channel_list", "<html>busy</html>", 503, "text/html");
  fake.Script("login", R"({"error":{"code":11}})");

  Reply first = Call("channel_list");
  EXPECT_EQ(first.body, R"({"groups":[]})") << "scripts answer without a session";
  Reply second = Call("channel_list");
  EXPECT_EQ(second.status, 503);
  EXPECT_EQ(second.contentType, "text/html");
  // Both channel_list scripts are spent, so this 11 is the built-in answer to a missing session.
  // The next 11 is the login script's, despite good credentials, and the login after it succeeds.
  EXPECT_EQ(ErrorCode(Call("channel_list").body), 11);
  EXPECT_EQ(ErrorCode(Call("login?login=demo&pass=demo").body), 11);
  EXPECT_EQ(ErrorCode(Call("login?login=demo&pass=demo").body), 0);

  // The standing answer is set first, yet the single one still goes ahead of it; from then on the
  // standing one repeats until ClearScripts removes it.
  fake.ScriptAlways("get_url", R"({"url":"short"})");
  fake.Script("get_url", R"({"url":""})");
  EXPECT_EQ(Call("get_url?cid=1").body, R"({"url":""})");
  EXPECT_EQ(Call("get_url?cid=1").body, R"({"url":"short"})");
  EXPECT_EQ(Call("get_url?cid=1").body, R"({"url":"short"})");
  fake.ClearScripts();
  EXPECT_EQ(ErrorCode(Call("get_url?cid=1").body), 11);
  // Scripted answers count as requests too: three scripted and one built-in.
  EXPECT_EQ(fake.Count("get_url"), 4);
}

} // namespace
} // namespace tavro_fake_test
