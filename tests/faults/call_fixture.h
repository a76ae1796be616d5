// A test of one API function, reached through the host operation that asks for it, for each of a
// list of cases: the parameter is the function and the case's index.
#pragma once

#include <tuple>
#include <vector>

#include "fault_cases.h"
#include "service_fixture.h"

class CallTest : public AddonTest, public ::testing::WithParamInterface<std::tuple<Call, int>>
{
protected:
  // The add-on is created beforehand, but for the sign-in, which the test makes itself.
  void SetUp() override
  {
    AddonTest::SetUp();
    fake.SetGuideAnchor(kGuideDay);
    if (call() != Call::Login)
      CreateSignedIn();
  }
  Call call() const { return std::get<0>(GetParam()); }
  int caseIndex() const { return std::get<1>(GetParam()); }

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
};
