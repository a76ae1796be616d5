// A test of one API function, reached through the host operation that asks for it, for each of a
// list of cases: the parameter is the function and the case's index.
#pragma once

#include <tuple>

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
};
