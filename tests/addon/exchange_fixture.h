// A client signed in to the fake, and the waits on what the fake holds, for the tests of the
// client's exchanges.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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
  void TearDown() override { fake.SetRequestLog(nullptr); }
  // From now on the fake holds each "epg" request until this many have come since, or for
  // a few seconds: requests that a client sends together are then counted in flight together,
  // and requests sent one after the other are not.
  void HoldGuideRequestsUntil(int together)
  {
    auto hold = std::make_shared<Hold>();
    hold->together = together;
    fake.SetRequestLog(
        [hold](const tavro_fake::Request& request, std::size_t)
        {
          if (request.function != "epg")
            return;
          std::unique_lock<std::mutex> lock(hold->mutex);
          ++hold->come;
          hold->changed.notify_all();
          hold->changed.wait_for(lock, std::chrono::seconds(3),
                                 [&] { return hold->come >= hold->together; });
        });
  }
  // Waits until the fake answers this many requests at once; false when it never does.
  bool WaitForInFlight(int requests)
  {
    for (int tries = 0; tries < 1000; ++tries)
    {
      if (fake.Connections().inFlight >= requests)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

private:
  struct Hold
  {
    std::mutex mutex;
    std::condition_variable changed;
    int come = 0;
    int together = 0;
  };
};
