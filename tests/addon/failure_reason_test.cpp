// Why a call gave nothing: the reason that the service client hands a front end beside each
// result. Built on the client with time bounds of a few seconds, so that an answer that never
// ends is cut within the test's time.
#include <memory>
#include <ostream>

#include "TavroTV.h"
#include "service_fixture.h"

namespace tavro
{
// A reason in a failed expectation reads as its words.
void PrintTo(Failure failure, std::ostream* out)
{
  *out << '"' << Describe(failure) << '"';
}
} // namespace tavro

namespace
{
using tavro::Failure;
using tavro_fake::Fault;

// How the fake answers the one request of the case, and the reason of a call that gets it; a
// sign-in gets the same reason unless the case says another.
struct Answering
{
  const char* name;
  void (*set)(tavro_fake::FakeService& fake, const std::string& function);
  Failure failure;
  Failure atSignIn = Failure::None;
};

const Answering kAnswerings[] = {
    {"html_error_page", [](auto& fake, auto& f) { fake.ScriptFault(f, Fault::HttpErrorHtml); },
     Failure::HttpError},
    {"text_with_success_status",
     [](auto& fake, auto& f) { fake.Script(f, "<html>Welcome</html>", 200, "text/html"); },
     Failure::NotServiceJson},
    // The service's error object is its refusal at the sign-in, and an error of its own elsewhere.
    {"error_object",
     [](auto& fake, auto& f) { fake.Script(f, R"({"error":{"code":3,"message":"Not allowed"}})"); },
     Failure::ServiceError, Failure::Refused},
    // A load balancer's JSON with a busy status is no answer of the service's, nor a refusal.
    {"server_error_with_json",
     [](auto& fake, auto& f) { fake.Script(f, R"({"message":"Service Unavailable"})", 503); },
     Failure::HttpError},
    {"too_many_requests_with_an_error_object",
     [](auto& fake, auto& f) { fake.Script(f, R"({"error":{"code":3}})", 429); },
     Failure::HttpError},
    // Another status carrying the service's JSON is read as its body says; but a sign-in with an
    // error status is no refusal, whatever its body.
    {"client_error_with_an_error_object",
     [](auto& fake, auto& f) { fake.Script(f, R"({"error":{"code":12}})", 403); },
     Failure::ServiceError, Failure::HttpError},
    // A connection that the service took and then dropped is a broken answer, not an outage.
    // On a fresh connection: a kept one that closes before any byte is asked again by libcurl.
    {"empty_reply",
     [](auto& fake, auto& f)
     {
       fake.CloseIdleConnections();
       fake.ScriptFault(f, Fault::RefuseConnection);
     },
     Failure::BrokeOff},
    {"reset_mid_body", [](auto& fake, auto& f) { fake.ScriptFault(f, Fault::ResetMidBody); },
     Failure::BrokeOff},
    {"huge_body", [](auto& fake, auto& f) { fake.ScriptFault(f, Fault::HugeChunkedBody); },
     Failure::PastBounds},
    {"trickle", [](auto& fake, auto& f) { fake.ScriptFault(f, Fault::Trickle); },
     Failure::PastTime},
    {"redirect_loop", [](auto& fake, auto& f) { fake.ScriptFault(f, Fault::RedirectLoop); },
     Failure::HttpError},
};

class FailureReasonTest : public ServiceTest, public ::testing::WithParamInterface<Answering>
{
};

TEST_P(FailureReasonTest, OfTheSignIn)
{
  GetParam().set(fake, "login");
  const tavro::Outcome<std::unique_ptr<TavroTV>> signIn = TavroTV::SignIn("demo", "demo");
  EXPECT_EQ(signIn.value, nullptr);
  const Failure atSignIn =
      GetParam().atSignIn != Failure::None ? GetParam().atSignIn : GetParam().failure;
  EXPECT_EQ(signIn.failure, atSignIn);
  EXPECT_EQ(fake.Count("logout"), 0) << "a client without a session signed out";
}

TEST_P(FailureReasonTest, OfEachCallAfterTheSignIn)
{
  const auto signIn = TavroTV::SignIn("demo", "demo");
  ASSERT_NE(signIn.value, nullptr);
  TavroTV& client = *signIn.value;

  GetParam().set(fake, "channel_list");
  const tavro::Outcome<const ChannelList&> channels = client.GetChannelList();
  EXPECT_TRUE(channels.value.empty());
  EXPECT_EQ(channels.failure, GetParam().failure) << "channel_list";

  GetParam().set(fake, "epg");
  const tavro::Outcome<EpgEntryList> guide = client.GetEpg(101, 1700000000, 1700003600);
  EXPECT_TRUE(guide.value.empty());
  EXPECT_EQ(guide.failure, GetParam().failure) << "epg";

  GetParam().set(fake, "get_url");
  const tavro::Outcome<StreamAddress> url = client.GetUrl(101);
  EXPECT_EQ(url.value.url, "");
  EXPECT_EQ(url.failure, GetParam().failure) << "get_url";

  // The next calls are answered, and say so.
  EXPECT_FALSE(client.GetChannelList().value.empty());
  EXPECT_EQ(client.GetChannelList().failure, Failure::None);
  EXPECT_NE(client.GetUrl(101).value.url, "");
}

INSTANTIATE_TEST_SUITE_P(Answers, FailureReasonTest, ::testing::ValuesIn(kAnswerings),
                         [](const auto& info) { return std::string(info.param.name); });

using FailureReasonSignInTest = ServiceTest;

TEST_F(FailureReasonSignInTest, AWrongPasswordIsTheServicesRefusal)
{
  const auto signIn = TavroTV::SignIn("demo", "wrong");
  EXPECT_EQ(signIn.value, nullptr);
  EXPECT_EQ(signIn.failure, Failure::Refused);
  EXPECT_EQ(fake.Count("logout"), 0);
}

// Only the service's own refusal is one: a whole answer with a success status whose "error" is an
// object with a numeric code other than 11. Every other sign-in that gives no session has a
// reason that a front end tries again after.
TEST_F(FailureReasonSignInTest, OnlyTheServicesRefusalIsARefusal)
{
  const struct
  {
    const char* body;
    int status;
    Failure failure;
  } cases[] = {
      {R"({"error":{"code":12,"message":"Wrong login or password"}})", 200, Failure::Refused},
      {R"({"error":{"code":3.5}})", 200, Failure::Refused},
      {R"({"sid":"a b","sid_name":"TAVROSID"})", 200, Failure::NoSession},
      {R"({"sid":"","sid_name":"TAVROSID"})", 200, Failure::NoSession},
      {R"({"sid":"abc"})", 200, Failure::NoSession},
      {"{}", 200, Failure::NoSession},
      {R"({"error":"Wrong login or password"})", 200, Failure::NoSession},
      {R"({"error":{"code":"12"}})", 200, Failure::NoSession},
      {R"({"error":{"message":"Wrong login or password"}})", 200, Failure::NoSession},
      {R"({"error":{"code":11}})", 200, Failure::NoSession},
      {"false", 200, Failure::NotServiceJson},
      {"null", 200, Failure::NotServiceJson},
      {R"([{"error":{"code":12}}])", 200, Failure::NotServiceJson},
      // A moved API must not look like a wrong password.
      {R"({"message":"Not Found"})", 404, Failure::HttpError},
      {R"({"error":{"code":12}})", 401, Failure::HttpError},
  };
  for (const auto& c : cases)
  {
    fake.Script("login", c.body, c.status);
    const auto signIn = TavroTV::SignIn("demo", "demo");
    EXPECT_EQ(signIn.value, nullptr) << c.status << " " << c.body;
    EXPECT_EQ(signIn.failure, c.failure) << c.status << " " << c.body;
  }
  EXPECT_EQ(fake.Count("login"), static_cast<int>(std::size(cases)));
  EXPECT_EQ(fake.Count("logout"), 0) << "a client without a session signed out";
}

TEST_F(FailureReasonSignInTest, NoServiceIsUnreachableAndAnAnsweredSignInIsNone)
{
  test_support::RouteRequestsToPort(tavro_fake::FakeService::UnusedLoopbackPort());
  EXPECT_EQ(TavroTV::SignIn("demo", "demo").failure, Failure::Unreachable);
  // A connection that is never accepted within its bound is no service either, not a slow one.
  test_support::RouteRequestsToPort(tavro_fake::FakeService::UnansweredLoopbackPort());
  EXPECT_EQ(TavroTV::SignIn("demo", "demo").failure, Failure::Unreachable);

  RouteRequestsTo(fake);
  const auto signIn = TavroTV::SignIn("demo", "demo");
  ASSERT_NE(signIn.value, nullptr);
  EXPECT_EQ(signIn.failure, Failure::None);
  EXPECT_EQ(signIn.value->GetGroupList().failure, Failure::None);
}
// A busy status changes only the reason of a call that finds nothing: a body that holds an answer
// is still read as one.
TEST_F(FailureReasonSignInTest, AnAnswerWithABusyStatusIsStillRead)
{
  fake.Script("login", R"({"sid":"abc","sid_name":"TAVROSID"})", 503);
  const auto signIn = TavroTV::SignIn("demo", "demo");
  EXPECT_NE(signIn.value, nullptr);
  EXPECT_EQ(signIn.failure, Failure::None);
}
// A window lacks the programme on air at its start when the date before failed: the window fails
// with it, though the start's date answered and its programmes are still read.
TEST_F(FailureReasonSignInTest, AGuideWindowFailsWhenTheDateBeforeFails)
{
  const auto signIn = TavroTV::SignIn("demo", "demo");
  ASSERT_NE(signIn.value, nullptr);
  constexpr long kStart = 1393977600 + 8 * 3600; // 5 March 2014, 08:00 UTC
  fake.Script("epg", R"({"epg":[{"progname":"Later","ut_start":)" + std::to_string(kStart + 600) +
                         R"(,"ut_end":)" + std::to_string(kStart + 1200) + "}]}");
  fake.ScriptFault("epg", Fault::HttpErrorHtml);
  const tavro::Outcome<EpgEntryList> guide = signIn.value->GetEpg(101, kStart, kStart + 3600);
  EXPECT_EQ(guide.failure, Failure::HttpError);
  ASSERT_EQ(guide.value.size(), 1u);
  EXPECT_EQ(guide.value[0].Title, "Later");
  EXPECT_EQ(fake.Count("epg"), 2);
}
} // namespace
