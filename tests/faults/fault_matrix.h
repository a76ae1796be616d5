// A fault of a table injected for one function: the host gets the result the table expects, the
// service sees the requests it expects, and the next call succeeds once the service is healthy.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "call_fixture.h"

class FaultCaseTest : public CallTest
{
protected:
  void RunFaultCase(const FaultCase& c)
  {
    c.inject(fake, FunctionName(call()));
    const bool full = RunCall();
    if (call() != Call::Logout)
    {
      EXPECT_EQ(ExpectedFullResult(c, call()), full);
    }
    EXPECT_EQ(ExpectedTrail(c, call()), Functions(fake))
        << "no more requests than the bounds allow";

    Heal(c);
    EXPECT_TRUE(RunCall()) << "once the service is healthy again";
  }

private:
  // The service answers normally again, and the host is where the call needs it: an add-on whose
  // renewal was refused is created anew, as a changed setting would have it.
  void Heal(const FaultCase& c)
  {
    fake.ClearScripts();
    fake.ResumeListening();
    RouteRequestsTo(fake);
    if (call() == Call::Login || (c.refusesRenewal && call() != Call::Logout))
      host.Destroy();
    if (call() == Call::Logout || (c.refusesRenewal && call() != Call::Login))
    {
      ASSERT_EQ(0, host.Create());
    }
    fake.ClearRequests();
    host.ClearNotifications();
  }
};

// Every API function, each against every case of the table.
#define TAVRO_FAULT_MATRIX(prefix, Test, cases)                                                    \
  INSTANTIATE_TEST_SUITE_P(                                                                        \
      prefix, Test,                                                                                \
      ::testing::Combine(::testing::Values(Call::Login, Call::ChannelList, Call::Epg,              \
                                           Call::GetUrl, Call::Logout),                            \
                         ::testing::Range(0, static_cast<int>(cases.size()))),                     \
      [](const auto& info) {                                                                       \
        return FunctionName(std::get<0>(info.param)) + "_" + cases[std::get<1>(info.param)].name;  \
      })
