// What a recording leaves out: the credentials and session ids wherever they appear, the cookie
// values, a stream address's query; and what the replay matches a request by.
#include <gtest/gtest.h>

#include "exchange.h"
#include "redaction.h"
#include "replay.h"

namespace
{
using tavro_recording::Exchange;

const std::string kLogin = "owner-Lq7";
const std::string kPassword = "pw&=+ Ü-secret";
const std::string kSid = "9f3c2a71e5";

Exchange Made(const std::string& function, std::vector<std::pair<std::string, std::string>> params,
              std::string body, std::optional<std::string> cookie = std::nullopt)
{
  Exchange exchange;
  exchange.function = function;
  exchange.params = std::move(params);
  exchange.status = 200;
  exchange.body = std::move(body);
  exchange.cookie = std::move(cookie);
  return exchange;
}

Exchange Redirect(Exchange exchange, const std::string& location)
{
  exchange.status = 302;
  exchange.location = location;
  return exchange;
}

Exchange SignIn(const std::string& login, const std::string& password, const std::string& body)
{
  return Made("login", {{"login", login}, {"pass", password}}, body);
}

std::string AllText(const Exchange& e)
{
  return tavro_recording::ExchangeJson(e);
}

// The sign-in and its answer seen, as the proxy sees them first.
tavro_recording::Redactor SignedIn(Exchange* keptLogin = nullptr)
{
  tavro_recording::Redactor redactor;
  const Exchange login =
      Made("login", {{"login", kLogin}, {"pass", kPassword}},
           R"({"sid":")" + kSid + R"(","sid_name":"TAVROSID","user":")" + kLogin + R"("})");
  redactor.Learn(login);
  if (keptLogin != nullptr)
    *keptLogin = redactor.Redact(login);
  return redactor;
}

TEST(RedactionTest, TheSignInKeepsMarksInPlaceOfItsSecrets)
{
  Exchange kept;
  SignedIn(&kept);
  EXPECT_EQ(kept.params, (std::vector<std::pair<std::string, std::string>>{
                             {"login", "<login>"}, {"pass", "<password>"}}));
  EXPECT_EQ(kept.body, R"({"sid":"RECORDED-SESSION-1","sid_name":"TAVROSID","user":"<login>"})");
}

struct LaterCase
{
  const char* name;
  Exchange raw;
  std::string expectedBody;
  std::optional<std::string> expectedCookie;
};

TEST(RedactionTest, LaterExchangesLoseTheSessionIdAndTheStreamQuery)
{
  const std::vector<LaterCase> cases = {
      {"the cookie, and a parameter that carries the id",
       Made("epg", {{"cid", "101"}, {"token", "x" + kSid}}, R"({"epg":[]})",
            "TAVROSID=" + kSid + "; other=abc"),
       R"({"epg":[]})", "TAVROSID=RECORDED-SESSION-1; other=<cookie>"},
      {"an empty cookie header", Made("channel_list", {}, R"({"groups":[]})", ""),
       R"({"groups":[]})", ""},
      {"the id in a body, escaped as JSON may write it",
       Made("channel_list", {}, R"({"note":"\u0039f3c2a71e5"})"),
       R"({"note":"RECORDED-SESSION-1"})", std::nullopt},
      {"a stream address's query, up to its options",
       Made("get_url", {{"cid", "101"}},
            R"({"url":"http/ts://s.tv:8080/live/101/i.ts?token=ab12&u=7 :http-caching=1000"})"),
       R"({"url":"http/ts://s.tv:8080/live/101/i.ts?<query> :http-caching=1000"})", std::nullopt},
      {"a query written with JSON escapes",
       Made("get_url", {{"cid", "7"}}, R"({"url":"http/ts:\/\/s.tv\/7?t\u003d9#frag"})"),
       R"({"url":"http/ts://s.tv/7?<query>#frag"})", std::nullopt},
      {"a stream address without a query",
       Made("get_url", {{"cid", "7"}}, R"({"url":"http/ts://s.tv/7"})"),
       R"({"url":"http/ts://s.tv/7"})", std::nullopt},
      {"an answer that is no JSON", Made("get_url", {{"cid", "7"}}, "<html>" + kSid + "</html>"),
       "<html>RECORDED-SESSION-1</html>", std::nullopt},
  };
  const tavro_recording::Redactor redactor = SignedIn();
  for (const LaterCase& c : cases)
  {
    const Exchange kept = redactor.Redact(c.raw);
    EXPECT_EQ(kept.body, c.expectedBody) << c.name;
    EXPECT_EQ(kept.cookie, c.expectedCookie) << c.name;
    EXPECT_EQ(AllText(kept).find(kSid), std::string::npos) << c.name;
    EXPECT_EQ(AllText(kept).find("ab12"), std::string::npos) << c.name;
  }
}

TEST(RedactionTest, ACredentialOfTwoBytesIsMarkedOnlyInItsOwnPlace)
{
  tavro_recording::Redactor redactor;
  const Exchange login = Made("login", {{"login", "10"}, {"pass", "10"}}, R"({"sid":123456})");
  redactor.Learn(login);
  EXPECT_EQ(redactor.Redact(login).body, R"({"sid":"RECORDED-SESSION-1"})")
      << "an id sent as a number becomes the mark, a text, which the add-on takes alike";
  EXPECT_EQ(redactor.Redact(Made("epg", {{"cid", "101"}}, "")).params.at(0).second, "101");
}

// A sign-in that the service redirects: the address it sends the add-on to repeats the
// credentials percent-encoded, and the answer of the new address hands out the session id.
TEST(RedactionTest, ARedirectedSignInLosesItsSecretsToo)
{
  const std::string encoded = "pw%26%3D%2B%20%C3%9C-secret";
  Exchange redirect = Made("login", {{"login", kLogin}, {"pass", kPassword}}, "");
  redirect.status = 302;
  redirect.location = "/v2.0/json/redirected/login?login=" + kLogin + "&pass=" + encoded;
  const Exchange moved = Made("redirected/login", {{"login", kLogin}, {"pass", kPassword}},
                              R"({"sid":")" + kSid + R"(","sid_name":"TAVROSID"})");
  const Exchange later = Made("epg", {{"cid", "101"}}, "{}", "TAVROSID=" + kSid);
  tavro_recording::Redactor redactor;
  std::string kept;
  for (const Exchange& raw : {redirect, moved, later})
  {
    redactor.Learn(raw);
    kept += AllText(redactor.Redact(raw));
  }
  for (const std::string& secret : {kLogin, kPassword, encoded, kSid})
    EXPECT_EQ(kept.find(secret), std::string::npos) << secret << "\n" << kept;
  EXPECT_NE(kept.find("redirected/login?login=<login>&pass=<password>"), std::string::npos) << kept;
  EXPECT_NE(kept.find("TAVROSID=RECORDED-SESSION-1"), std::string::npos) << kept;
}

// A redirect's address may spell the credentials in any percent-encoding: a space as '+', hex
// in lower case, an unreserved byte escaped all the same.
TEST(RedactionTest, CredentialsInAnyPercentEncodingAreMarked)
{
  const std::string login = "my user";
  const std::string password = "p~w+x y";
  for (const std::string location :
       {"/login?login=my+user&pass=p~w%2bx+y", "/login?login=my%20user&pass=p%7Ew%2Bx%20y",
        "/login?login=my%20user&pass=p%7ew%2bx%20y"})
  {
    tavro_recording::Redactor redactor;
    Exchange redirect = Made("login", {{"login", login}, {"pass", password}}, "");
    redirect.status = 302;
    redirect.location = location;
    redactor.Learn(redirect);
    EXPECT_EQ(redactor.Redact(redirect).location, "/login?login=<login>&pass=<password>")
        << location;
  }
}

// A short numeric account is common. Its login and password could be channel ids and times, so
// they are marked in the sign-in alone, where a whole value is one, and the catalogue and the
// guide stay as they came; the recording names them.
TEST(RedactionTest, ShortCredentialsAreMarkedInTheSignInAlone)
{
  tavro_recording::Redactor redactor;
  Exchange redirect = Made("login", {{"login", "100"}, {"pass", "1234"}}, "");
  redirect.status = 302;
  redirect.location = "/v2.0/json/login?login=100&pass=1234&from=1700001234";
  const Exchange answer =
      Made("login", {{"login", "100"}, {"pass", "1234"}}, R"({"sid":"abcdefghij","account":100})");
  for (const Exchange& raw : {redirect, answer})
    redactor.Learn(raw);
  EXPECT_EQ(redactor.Redact(redirect).location,
            "/v2.0/json/login?login=<login>&pass=<password>&from=1700001234");
  EXPECT_EQ(redactor.Redact(answer).body, R"({"account":"<login>","sid":"RECORDED-SESSION-1"})");
  const std::string catalogue = R"({"groups":[{"channels":[{"id":"100"},{"id":"1001"}]}]})";
  EXPECT_EQ(redactor.Redact(Made("channel_list", {}, catalogue)).body, catalogue);
  const Exchange epg =
      redactor.Redact(Made("epg", {{"cid", "1001"}}, R"({"ut_start":1700001234})"));
  EXPECT_EQ(epg.params.at(0).second, "1001");
  EXPECT_EQ(epg.body, R"({"ut_start":1700001234})");
  EXPECT_EQ(redactor.ShortSecrets(), (std::vector<std::string>{"the login", "the password"}));
}

// A session id of a few characters could stand for a channel id: it is marked where it is one for
// sure, and the catalogue and the guide stay as they came.
TEST(RedactionTest, AShortSessionIdIsMarkedInTheSignInAndTheCookiesOnly)
{
  const std::string catalogue = R"({"groups":[{"id":"7","channels":[{"id":"101"}]}]})";
  const std::string guide = R"({"epg":[{"ut_start":1767234840,"ut_end":1767240660}]})";
  for (const std::string sid : {"7", "101", "47110"})
  {
    tavro_recording::Redactor redactor;
    const Exchange login = Made("login", {{"login", kLogin}, {"pass", kPassword}},
                                R"({"sid":)" + sid + R"(,"sid_name":"S"})");
    redactor.Learn(login);
    EXPECT_EQ(redactor.Redact(login).body, R"({"sid":"RECORDED-SESSION-1","sid_name":"S"})");
    const Exchange list = redactor.Redact(Made("channel_list", {}, catalogue, "S=" + sid));
    EXPECT_EQ(list.body, catalogue) << sid;
    EXPECT_EQ(list.cookie, "S=RECORDED-SESSION-1") << sid;
    const Exchange epg = redactor.Redact(Made("epg", {{"cid", "101"}}, guide, "S=" + sid));
    EXPECT_EQ(epg.body, guide) << sid;
    EXPECT_EQ(epg.params.at(0).second, "101") << sid;
    EXPECT_EQ(redactor.ShortSecrets(), std::vector<std::string>{"a session id"}) << sid;
  }
}

// From six characters on, digits or not, a secret is marked wherever it stands whole, in every
// exchange: the service's redirect that hands the session on in its query, an answer that
// echoes the login. A number of an answer is one whole value: one that holds a secret among its
// digits stays.
TEST(RedactionTest, ASecretOfSixCharactersOrMoreIsMarkedWhereverItStandsWhole)
{
  tavro_recording::Redactor redactor;
  const Exchange login = SignIn("7654321", "135790", R"({"sid":12345678901,"sid_name":"S"})");
  const Exchange redirect =
      Redirect(Made("channel_list", {}, "", "S=12345678901"),
               "http://api.tv/v2.0/json/redirected/channel_list?sid=12345678901");
  const Exchange moved =
      Made("redirected/channel_list", {{"sid", "12345678901"}},
           R"({"login":"7654321","account":7654321,"groups":[{"channels":[{"id":"101"}]}]})",
           "S=12345678901");
  const Exchange guide = Made("epg", {{"cid", "101"}, {"token", "135790"}},
                              R"({"epg":[{"ut_start":1776543210,"ut_end":1765432100}]})");
  std::string kept;
  std::vector<Exchange> redacted;
  for (const Exchange& raw : {login, redirect, moved, guide})
  {
    redactor.Learn(raw);
    redacted.push_back(redactor.Redact(raw));
    kept += AllText(redacted.back());
  }
  EXPECT_EQ(redacted[1].location,
            "http://api.tv/v2.0/json/redirected/channel_list?sid=RECORDED-SESSION-1");
  EXPECT_EQ(redacted[2].params.at(0).second, "RECORDED-SESSION-1");
  EXPECT_EQ(redacted[2].cookie, "S=RECORDED-SESSION-1");
  EXPECT_EQ(redacted[2].body,
            R"({"account":"<login>","groups":[{"channels":[{"id":"101"}]}],"login":"<login>"})");
  EXPECT_EQ(redacted[3].params.at(1).second, "<password>");
  EXPECT_EQ(redacted[3].body, guide.body);
  for (const std::string secret : {"12345678901", "\"7654321", ":7654321"})
    EXPECT_EQ(kept.find(secret), std::string::npos) << secret << "\n" << kept;
  EXPECT_TRUE(redactor.ShortSecrets().empty());
}

struct PathCase
{
  const char* name;
  std::vector<Exchange> exchanges; // in the order they passed, the sign-in first
  std::vector<std::string> secrets;
  std::vector<std::string> kept; // texts the recording holds in their place
};

// Wherever a credential or a session id stands, a path and a file name included; a hop is the
// sign-in's when a sign-in's answer sent the add-on there, whatever its path and query keys.
TEST(RedactionTest, NoCredentialOrSessionIdStaysInAPathOrUnderAnotherKey)
{
  const std::string sid = R"({"sid":"4711","sid_name":"S"})";
  const std::vector<PathCase> cases = {
      {"a redirected sign-in with other query keys",
       {Redirect(SignIn("7654321", "135790", ""), "/v2.0/json/login?user=7654321&p=135790"),
        Made("login", {{"user", "7654321"}, {"p", "135790"}}, sid)},
       {"7654321", "135790"},
       {"login?user=<login>&p=<password>", R"("user": "<login>", "p": "<password>")"}},
      {"a hop whose path is no sign-in's",
       {Redirect(SignIn("7654321", "135790", ""), "http://auth.tv/start?u=7654321&k=135790"),
        Redirect(Made("/start", {{"u", "7654321"}, {"k", "135790"}}, ""), "/next/7654321?k=135790"),
        Made("/next/7654321", {{"k", "135790"}}, R"({"sid":"4711","sid_name":"S","a":7654321})")},
       {"7654321", "135790"},
       {"/next/<login>?k=<password>", R"("function": "/next/<login>")", R"(\"a\":\"<login>\")"}},
      {"credentials in a path",
       {Redirect(SignIn("alice", "s3cr3t pw&x", ""), "/auth/alice/s3cr3t%20pw&x/login"),
        Made("/auth/alice/s3cr3t%20pw&x/login", {}, sid)},
       {"alice", "s3cr3t"},
       {R"("function": "/auth/<login>/<password>/login")"}},
      {"credentials of digits only in a path",
       {Redirect(SignIn("7654321", "135790", ""), "/auth/7654321/135790/go"),
        Made("/auth/7654321/135790/go", {}, sid)},
       {"7654321", "135790"},
       {R"("function": "/auth/<login>/<password>/go")"}},
      {"a long session id in a path",
       {SignIn(kLogin, kPassword, R"({"sid":")" + kSid + R"(","sid_name":"S"})"),
        Redirect(Made("channel_list", {}, ""), "/s/" + kSid + "/channel_list"),
        Made("/s/" + kSid + "/channel_list", {}, "{}")},
       {kSid},
       {R"("function": "/s/RECORDED-SESSION-1/channel_list")"}},
      {"a numeric session id in a path",
       {SignIn(kLogin, kPassword, R"({"sid":"12345678901","sid_name":"S"})"),
        Redirect(Made("channel_list", {}, ""), "/s/12345678901/list"),
        Made("/s/12345678901/list", {{"cid", "101"}}, "{}")},
       {"12345678901"},
       {R"("location": "/s/RECORDED-SESSION-1/list")", R"("cid": "101")",
        "0003-_s_RECORDED-SESSION-1_list.json"}},
      {"a short session id outside the sign-in",
       {SignIn(kLogin, kPassword, sid), Redirect(Made("channel_list", {}, ""), "/s/4711/list"),
        Made("/s/4711/list", {{"cid", "4711"}}, "{}", "S=4711")},
       {"=4711"},
       {R"("location": "/s/4711/list")", R"("cid": "4711")", "S=RECORDED-SESSION-1"}},
      {"a numeric account in a stream address",
       {SignIn("7654321", "135790", sid),
        Made("get_url", {{"cid", "101"}},
             R"({"url":"http://s.tv:8080/live/7654321/135790/101.ts?t=1 :opt=2"})")},
       {"7654321", "135790"},
       {R"(http://s.tv:8080/live/<login>/<password>/101.ts?<query> :opt=2)"}},
  };
  for (const PathCase& c : cases)
  {
    tavro_recording::Redactor redactor;
    std::string kept;
    int number = 0;
    for (Exchange raw : c.exchanges)
    {
      raw.number = ++number;
      redactor.Learn(raw);
      const Exchange redacted = redactor.Redact(raw);
      kept += tavro_recording::ExchangeFileName(redacted) + "\n" + AllText(redacted);
    }
    for (const std::string& secret : c.secrets)
      EXPECT_EQ(kept.find(secret), std::string::npos) << c.name << ": " << secret << "\n" << kept;
    for (const std::string& text : c.kept)
      EXPECT_NE(kept.find(text), std::string::npos) << c.name << ": " << text << "\n" << kept;
  }
}

TEST(ReplayTest, MatchesByFunctionAndParametersAndServesInRecordedOrder)
{
  Exchange login = Made("login", {{"login", "<login>"}, {"pass", "<password>"}}, "signed in");
  Exchange first = Made("epg", {{"cid", "101"}, {"day", "010126"}}, "first");
  Exchange second = first;
  second.body = "second";
  tavro_fake::Replay replay(
      {login, first, Made("epg", {{"cid", "102"}, {"day", "010126"}}, "other"), second});
  const Exchange* answer = replay.Answer(Made("login", {{"login", "anyone"}, {"pass", "x"}}, ""));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->body, "signed in") << "a sign-in is accepted whatever the credentials";
  // The parameters' order in the request does not matter; the service reads them by name.
  const Exchange asked = Made("epg", {{"day", "010126"}, {"cid", "101"}}, "");
  for (const char* expected : {"first", "second", "second"})
  {
    answer = replay.Answer(asked);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->body, expected);
  }
  EXPECT_EQ(replay.Answer(Made("epg", {{"cid", "101"}, {"day", "020126"}}, "")), nullptr);
  EXPECT_EQ(replay.Answer(Made("epg", {{"cid", "101"}}, "")), nullptr);
  EXPECT_EQ(tavro_fake::RequestText(Made("login", {{"login", "me"}, {"pass", "pw"}}, "")),
            "login login=*** pass=***");
}

// The service answers a request that lacks its session with code 11, and so does a replay: an
// add-on that stops sending its cookie gets no recorded answer. A recording of before the
// sessions were numbered has one stand-in for all of them.
TEST(ReplayTest, KeepsTheServicesRuleOnSessions)
{
  const std::string standIn = "TAVROSID=RECORDED-SESSION-ID";
  const std::string signedIn = R"({"sid":"RECORDED-SESSION-ID","sid_name":"TAVROSID"})";
  Exchange guide = Made("epg", {{"cid", "101"}}, "the guide", standIn);
  tavro_fake::Replay replay({Made("login", {{"login", "<login>"}}, signedIn, standIn), guide,
                             Made("get_url", {{"cid", "101"}}, "no cookie was sent")});
  const Exchange* answer = replay.Answer(Made("login", {{"login", "me"}}, ""));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->body, signedIn) << "a sign-in needs no session";
  for (const std::optional<std::string>& cookie :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("TAVROSID=9f3c2a71e5"),
        std::optional<std::string>("OTHER=RECORDED-SESSION-ID")})
  {
    answer = replay.Answer(Made("epg", {{"cid", "101"}}, "", cookie));
    ASSERT_TRUE(replay.IsSessionRefusal(answer)) << cookie.value_or("no cookie");
    EXPECT_NE(answer->body.find(R"("code":11)"), std::string::npos) << answer->body;
  }
  answer = replay.Answer(Made("epg", {{"cid", "101"}}, "", "a=b; " + standIn));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->body, "the guide");
  answer = replay.Answer(Made("get_url", {{"cid", "101"}}, ""));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->body, "no cookie was sent");
}
} // namespace
