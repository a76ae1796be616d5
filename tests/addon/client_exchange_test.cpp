// The service client's exchanges as a front end's threads see them: cut by a stop flag, bounded
// for the media center's own threads, and the sign-out at the end. Built on the client with the
// shipped bounds: CTest's time-out, shorter than the old bounds, fails a call that its bound does
// not end.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <thread>

#include "TavroTV.h"
#include "api_bounds.h"
#include "exchange_fixture.h"
#include "hostile_answers.h"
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

namespace
{
// The client keeps its connection between calls; one that the service closed while idle, or
// that closes before any byte of its answer, costs a fresh connection and no failed call.
TEST_F(ExchangeTest, KeptConnectionsCarryTheCallsAndOneClosedCostsNoFailedCall)
{
  auto client = SignIn();
  for (int call = 0; call < 3; ++call)
    EXPECT_EQ(client->GetUrl(101).failure, Failure::None);
  EXPECT_EQ(fake.Connections().accepted, 0) << "the sign-in's connection carries them";

  fake.CloseIdleConnections();
  EXPECT_EQ(client->GetUrl(101).failure, Failure::None);
  fake.ScriptFault("get_url", Fault::RefuseConnection);
  EXPECT_EQ(client->GetUrl(101).failure, Failure::None);
  EXPECT_EQ(fake.Count("get_url"), 6);
  EXPECT_EQ(fake.Connections().accepted, 2);
  // The close without reply ended the second connection; its request went again on a third.
  EXPECT_EQ(fake.Connections().requestsPerConnection, (std::vector<int>{3, 2, 1}));
}
} // namespace

namespace
{
using tavro_fake::HostileShape;

// Kodi's window of five dates, from yesterday on, every date with a programme that began long
// before: none ends the window, and no date before is asked.
constexpr long kToday = 1393977600; // 5 March 2014, 00:00 UTC
constexpr long kDaySeconds = 86400;
constexpr long kKodiStart = kToday - kDaySeconds + 3600;
constexpr long kKodiEnd = kToday + 3 * kDaySeconds + 3600;
const char* const kLongBegun =
    R"({"epg":[{"progname":"X","ut_start":-2147483648,"ut_end":-2147483648}]})";

tavro::Outcome<EpgEntryList> KodiWindow(TavroTV& client, long days = 5)
{
  return client.GetEpg(101, kKodiStart, kKodiStart + (days - 1) * kDaySeconds, kToday + 43200);
}

// The high-water mark of this process's resident memory, lowered first to what it holds now.
long long ResidentPeakBytes(bool reset)
{
  if (reset)
    std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(reset ? "VmRSS:" : "VmHWM:", 0) == 0)
      return std::atoll(line.c_str() + 6) * 1024;
  return 0;
}

TEST_F(ExchangeTest, AGuideCallsDatesComeAtOnceOnKeptConnections)
{
  auto client = SignIn();
  fake.ScriptAlways("epg", kLongBegun);
  HoldGuideRequestsUntil(5);
  EXPECT_EQ(KodiWindow(*client).failure, Failure::None);
  HoldGuideRequestsUntil(5);
  EXPECT_EQ(KodiWindow(*client).failure, Failure::None);
  const tavro_fake::ConnectionCounts counts = fake.Connections();
  std::cout << "two calls of five dates: " << tavro_fake::ConnectionsLine(counts) << "\n";
  EXPECT_EQ(fake.Count("epg"), 10);
  EXPECT_EQ(counts.mostInFlight, 5);
  // The sign-in's connection and four more carry both calls.
  EXPECT_EQ(counts.accepted, 4);
}

// A tune right after a guide call takes one of the connections that the guide's dates left kept:
// no connect before the address, and the kind of stream named beside it.
TEST_F(ExchangeTest, ATuneAfterTheGuideCostsNoConnect)
{
  auto client = SignIn();
  fake.ScriptAlways("epg", kLongBegun);
  HoldGuideRequestsUntil(5);
  EXPECT_EQ(KodiWindow(*client).failure, Failure::None);
  const int accepted = fake.Connections().accepted;
  for (int tune = 0; tune < 2; ++tune)
  {
    const tavro::Outcome<StreamAddress> stream = client->GetUrl(101);
    EXPECT_EQ(stream.failure, Failure::None);
    EXPECT_EQ(stream.value.kind, StreamKind::TransportStream);
  }
  EXPECT_EQ(fake.Connections().accepted, accepted);
}

// Six dates at once, each given the largest answer of the fewest bytes a value that the bounds
// let through: they are read one after the other, so that one tree is held at a time.
TEST_F(ExchangeTest, AnAnswerBombToSixDatesAtOnceStaysWithinTheBound)
{
  auto client = SignIn();
  const tavro::AnswerBounds& bounds = tavro::kGuideDayBounds;
  fake.ScriptAlways("epg", tavro_fake::HostileAnswer("epg", HostileShape::TinyValues, bounds.bytes,
                                                     bounds.values));
  HoldGuideRequestsUntil(6);
  const long long before = ResidentPeakBytes(true);
  const auto guide = client->GetEpg(101, kToday + 3600, kToday + 5 * kDaySeconds + 3600, kToday);
  const long long peak = ResidentPeakBytes(false) - before;
  EXPECT_TRUE(guide.value.empty());
  // and then the date before, as the start's date has no programme
  EXPECT_EQ(fake.Count("epg"), 7);
  EXPECT_EQ(fake.Connections().mostInFlight, 6);
  std::cout << "six answer bombs at once: peak " << peak / (1024 * 1024) << " MiB\n";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // One tree of such an answer takes some 11 MiB, six texts 6 MiB; six trees would take 60.
  EXPECT_LT(peak, 40ll * 1024 * 1024);
#endif
}

TEST_F(ExchangeTest, CodeElevenMetByEveryDateLeadsToOneSignIn)
{
  auto client = SignIn();
  fake.SetGuideAnchor(kToday);
  fake.ExpireSessions();
  HoldGuideRequestsUntil(5);
  const auto guide = KodiWindow(*client);
  EXPECT_EQ(guide.failure, Failure::None);
  EXPECT_FALSE(guide.value.empty());
  EXPECT_EQ(fake.Count("login"), 1);
  EXPECT_EQ(fake.Count("epg"), 10) << "each date met the expiry, and was asked once more";
}

// The front end's stop flag cuts the call's exchanges at once: the client is gone while the
// fake still holds them stalled.
TEST_F(ExchangeTest, DestroyInTheMiddleOfACallReturnsWhileTheFakeHoldsItsExchanges)
{
  auto client = SignIn();
  fake.SetStallSeconds(30);
  fake.ScriptFaultAlways("epg", Fault::Stall);
  std::atomic<bool> stop{false};
  Failure guide = Failure::None;
  std::thread background(
      [&]
      {
        const tavro::StopScope scope(stop);
        guide = KodiWindow(*client).failure;
      });
  const bool together = WaitForInFlight(5);
  stop = true;
  background.join();
  client.reset();
  ASSERT_TRUE(together);
  EXPECT_EQ(guide, Failure::Stopped);
  EXPECT_EQ(fake.Connections().inFlight, 5);
}
} // namespace
