// The service client's exchanges as a front end's threads see them: cut by a stop flag, bounded
// for the media center's own threads, and the sign-out at the end. Built on the client with the
// shipped bounds: CTest's time-out, shorter than the old bounds, fails a call that its bound does
// not end.
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <thread>

#include "TavroTV.h"
#include "exchange_fixture.h"
#include "stop_scope.h"

namespace
{
using tavro::Failure;
using tavro_fake::Fault;

// A thread with a stop scope, cut by the test once the fake holds its request.
TEST_F(ExchangeTest, ACutExchangeIsStoppedAndStartsNoOther)
{
  auto client = SignIn();
  TrickleFast("channel_list");
  std::atomic<bool> stop{false};
  Failure catalogue = Failure::None, guide = Failure::None, stream = Failure::None;
  Failure reach = Failure::None;
  std::thread background(
      [&]
      {
        const tavro::StopScope scope(stop);
        catalogue = client->GetChannelList().failure;
        guide = client->GetEpg(101, kWindowStart, kWindowStart + 3600).failure;
        stream = client->GetUrl(101).failure;
        reach = TavroTV::Reach();
      });
  ASSERT_TRUE(WaitForInFlight(1));
  // A second caller that must not wait for the transfer gets an answer at once.
  EXPECT_EQ(client->CachedChannelList().failure, Failure::NotFetched);
  EXPECT_TRUE(client->CachedChannelList().value.empty());
  stop = true;
  background.join();
  EXPECT_EQ(catalogue, Failure::Stopped);
  EXPECT_EQ(guide, Failure::Stopped);
  EXPECT_EQ(stream, Failure::Stopped);
  EXPECT_EQ(reach, Failure::Stopped);
  EXPECT_EQ(Functions(fake), (Names{"channel_list"}));
}

// A guide date and a stream address are asked on the media center's own threads, which its quit
// waits for: each ends within its bound, well before the catalogue's.
TEST_F(ExchangeTest, AGuideDateThatTricklesEndsWithinItsBound)
{
  auto client = SignIn();
  TrickleFast("epg");
  const auto guide = client->GetEpg(101, kWindowStart, kWindowStart + 3600);
  EXPECT_EQ(guide.failure, Failure::PastTime);
  EXPECT_EQ(fake.Count("epg"), 1);
}

TEST_F(ExchangeTest, AStreamAddressThatTricklesEndsWithinItsBound)
{
  auto client = SignIn();
  TrickleFast("get_url");
  EXPECT_EQ(client->GetUrl(101).failure, Failure::PastTime);
}

TEST_F(ExchangeTest, TheSignOutEndsWithinItsBoundAndIsSkippedWhileTheServiceIsOut)
{
  TrickleFast("logout");
  SignIn().reset();
  EXPECT_EQ(fake.Count("logout"), 1);

  fake.ClearRequests();
  auto client = SignIn();
  client->SkipSignOut();
  client.reset();
  EXPECT_EQ(fake.Count("logout"), 0);
}
} // namespace
