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

  // Runs the host operation that makes the function's request; true when the host got a full
  // result. A sign-out shows the host nothing: there the service tells whether a session ended.
  bool RunCall()
  {
    switch (call())
    {
    case Call::Login:
    {
      const int status = host.Create();
      EXPECT_EQ(status == 0 ? 0u : 1u, host.Notifications().size());
      return status == 0;
    }
    case Call::ChannelList:
      return host.ChannelsAmount() > 0;
    case Call::Epg:
    {
      std::vector<pvrhost::EpgRecord> records;
      EXPECT_EQ(0, host.Guide(GuideChannel(), kWindowStart, kWindowEnd, records));
      return !records.empty();
    }
    case Call::GetUrl:
      return host.Stream(GuideChannel()).has_value();
    case Call::Logout:
    {
      const int live = fake.LiveSessions();
      host.Destroy();
      return fake.LiveSessions() < live;
    }
    }
    return false;
  }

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
