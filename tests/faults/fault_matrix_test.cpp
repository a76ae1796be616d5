// Every API function against every way the service can fail, through the shipped library in the
// test host: the host gets the empty result, nothing crashes or hangs, and the next call after
// the service is healthy again succeeds.
#include <string>
#include <tuple>

#include "call_fixture.h"

namespace
{
class FaultMatrix : public CallTest
{
protected:
  const FaultCase& fault() const { return FaultCases()[caseIndex()]; }

  // The service answers normally again, and the host is where the call needs it.
  void Heal()
  {
    fake.ClearScripts();
    fake.ResumeListening();
    RouteRequestsTo(fake);
    if (call() == Call::Login)
      host.Destroy();
    if (call() == Call::Logout)
    {
      ASSERT_EQ(0, host.Create());
    }
    fake.ClearRequests();
    host.ClearNotifications();
  }
};

TEST_P(FaultMatrix, GivesTheEmptyResultAndRecovers)
{
  const FaultCase& c = fault();
  c.inject(fake, FunctionName(call()));
  const bool full = RunCall();
  if (call() != Call::Logout)
  {
    EXPECT_EQ(ExpectedFullResult(c, call()), full);
  }
  EXPECT_EQ(ExpectedTrail(c, call()), Functions(fake)) << "no more requests than the bounds allow";

  Heal();
  EXPECT_TRUE(RunCall()) << "once the service is healthy again";
}

INSTANTIATE_TEST_SUITE_P(
    AllFunctions, FaultMatrix,
    ::testing::Combine(::testing::Values(Call::Login, Call::ChannelList, Call::Epg, Call::GetUrl,
                                         Call::Logout),
                       ::testing::Range(0, static_cast<int>(FaultCases().size()))),
    [](const auto& info)
    {
      return FunctionName(std::get<0>(info.param)) + "_" +
             FaultCases()[std::get<1>(info.param)].name;
    });
} // namespace
