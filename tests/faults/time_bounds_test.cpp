// Answers that trickle without end, for every API function, through the library built with time
// bounds of a few seconds: the call comes back at all only because its bound ends it (CTest's
// time-out fails it otherwise), with the empty result, and the next call works.
#include <thread>

#include "fault_matrix.h"

namespace
{
using tavro_fake::FakeService;
using tavro_fake::Fault;

const char* const kExpired = R"({"error":{"code":11,"message":"Session expired"}})";

// Faster than any rule on a stalled transfer lets pass: only the call's deadline ends it. It
// stays under every byte bound for longer than CTest waits.
void FastTrickle(FakeService& fake, const std::string& function)
{
  fake.SetTrickle(32, 100);
  fake.ScriptFault(function, Fault::Trickle);
}

const std::vector<FaultCase>& TrickleCases()
{
  static const std::vector<FaultCase> cases = {
      {"trickle", FastTrickle, 1},
      // A few bytes a second, under the rule on a stalled transfer.
      {"trickle_slowly",
       [](FakeService& fake, const std::string& function)
       {
         fake.SetTrickle(2, 1000);
         fake.ScriptFault(function, Fault::Trickle);
       },
       1},
      // The hop after a redirect is still within the call's one deadline.
      {"trickle_after_a_redirect",
       [](FakeService& fake, const std::string& function)
       {
         fake.ScriptRedirect(function, "/v2.0/json/" + function);
         FastTrickle(fake, function);
       },
       2},
      // The renewal's sign-in has a bound of its own; refused, it leaves the old cookie, which
      // the service still takes.
      {"renewal_sign_in_trickles",
       [](FakeService& fake, const std::string& function)
       {
         fake.Script(function, kExpired);
         FastTrickle(fake, "login");
       },
       1, true, true},
      // The call repeated after the renewal has a bound of its own too.
      {"renewal_and_repeated_call_trickle",
       [](FakeService& fake, const std::string& function)
       {
         fake.Script(function, kExpired);
         FastTrickle(fake, "login");
         fake.ScriptFault(function, Fault::Trickle);
       },
       1, true},
  };
  return cases;
}

class TrickleMatrix : public FaultCaseTest
{
};

TEST_P(TrickleMatrix, EndsWithinTheCallsTimeAndRecovers)
{
  RunFaultCase(TrickleCases()[caseIndex()]);
}

TAVRO_FAULT_MATRIX(AllFunctions, TrickleMatrix, TrickleCases());

class RenewalWaitTest : public AddonTest
{
};

// Two threads meet the same expiry while the one renewal's sign-in trickles: both come back once
// it is cut, and repeat their calls with the old cookie, which the service no longer takes.
TEST_F(RenewalWaitTest, ThreadsWaitingOnATricklingRenewalComeBack)
{
  CreateSignedIn();
  fake.ExpireSessions();
  FastTrickle(fake, "login");
  const int channel = GuideChannel();
  bool tuned[2] = {true, true};
  std::thread other([&] { tuned[1] = host.Stream(channel).has_value(); });
  tuned[0] = host.Stream(channel).has_value();
  other.join();
  EXPECT_FALSE(tuned[0]);
  EXPECT_FALSE(tuned[1]);
  EXPECT_EQ(1, fake.Count("login"));
  EXPECT_EQ(4, fake.Count("get_url"));

  EXPECT_TRUE(host.Stream(channel).has_value()) << "the next call renews the session";
}
} // namespace
