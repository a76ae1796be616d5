// A client signed in to the fake, and the waits on what the fake holds, for the tests of the
// client's exchanges.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TavroTV.h"
#include "failure.h"
#include "service_fixture.h"

namespace tavro
{
// A reason in a failed expectation reads as its words.
inline void PrintTo(Failure failure, std::ostream* out)
{
  *out << '"' << Describe(failure) << '"';
}
} // namespace tavro

class ExchangeTest : public ServiceTest
{
protected:
  using Names = std::vector<std::string>;
  static constexpr long kWindowStart = 1393977600 + 8 * 3600; // 5 March 2014, 08:00 UTC

  std::unique_ptr<TavroTV> SignIn()
  {
    auto client = std::make_unique<TavroTV>("demo", "demo");
    fake.ClearRequests();
    return client;
  }
  // Faster than the rule on a stalled transfer: only the call's deadline ends it.
  void TrickleFast(const std::string& function)
  {
    fake.SetTrickle(32, 100);
    fake.ScriptFaultAlways(function, tavro_fake::Fault::Trickle);
  }
  // Waits until the fake answers this many requests at once; false when it never does.
  bool WaitForInFlight(int requests)
  {
    for (int tries = 0; tries < 2000; ++tries)
    {
      if (fake.Connections().inFlight >= requests)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};
