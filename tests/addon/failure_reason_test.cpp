// Why a call gave nothing: the reason that the service client hands a front end beside each
// result. Built on the client with time bounds of a few seconds, so that an answer that never
// ends is cut within the test's time.
#include <memory>

#include "TavroTV.h"
#include "service_fixture.h"

namespace
{
using tavro::Failure;
using tavro_fake::Fault;

// How the fake answers the one request of the case.
struct Answering
{
  const char* name;
  void (*set)(tavro_fake::FakeService& fake, const std::string& function);
  Failure failure;
};

const Answering kAnswerings[] = {
    {"html_error_page", [](auto& fake, auto& f) { fake.ScriptFault(f, Fault::HttpErrorHtml); },
     Failure::HttpError},
    {"text_with_success_status",
     [](auto& fake, auto& f) { fake.Script(f, "<html>Welcome</html>", 200, "text/html"); },
     Failure::NotServiceJson},
    {"error_object",
     [](auto& fake, auto& f) { fake.Script(f, R"({"error":{"code":3,"message":"Not allowed"}})"); },
     Failure::ServiceError},
    // A load balancer's JSON with a busy status is no answer of the service's, nor a refusal.
    {"server_error_with_json",
     [](auto& fake, auto& f) { fake.Script(f, R"({"message":"Service Unavailable"})", 503); },
     Failure::HttpError},
    {"too_many_requests_with_an_error_object",
     [](auto& fake, auto& f) { fake.Script(f, R"({"error":{"code":3}})", 429); },
     Failure::HttpError},
    // Another status carrying the service's JSON is read as its body says.
    {"client_error_with_an_error_object",
     [](auto& fake, auto& f) { fake.Script(f, R"({"error":{"code":12}})", 403); },
     Failure::ServiceError},
    {"empty_reply", [](auto& fake, auto& f) { fake.ScriptFault(f, Fault::RefuseConnection); },
     Failure::Unreachable},
    {"reset_mid_body", [](auto& fake, auto& f) { fake.ScriptFault(f, Fault::ResetMidBody); },
     Failure::Unreachable},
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

// The service's error object is the refusal at the sign-in, and an error of its own elsewhere.
Failure AtSignIn(Failure failure)
{
  return failure == Failure::ServiceError ? Failure::Refused : failure;
}

TEST_P(FailureReasonTest, OfTheSignIn)
{
  GetParam().set(fake, "login");
  const tavro::Outcome<std::unique_ptr<TavroTV>> signIn = TavroTV::SignIn("demo", "demo");
  EXPECT_EQ(signIn.value, nullptr);
  EXPECT_EQ(signIn.failure, AtSignIn(GetParam().failure));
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
  const tavro::Outcome<std::string> url = client.GetUrl(101);
  EXPECT_EQ(url.value, "");
  EXPECT_EQ(url.failure, GetParam().failure) << "get_url";

  // The next calls are answered, and say so.
  EXPECT_FALSE(client.GetChannelList().value.empty());
  EXPECT_EQ(client.GetChannelList().failure, Failure::None);
  EXPECT_NE(client.GetUrl(101).value, "");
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
} // namespace
