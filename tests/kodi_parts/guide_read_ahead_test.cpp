// The guide's read-ahead over real HTTP to the fake service, with the shipped time bounds: a pass
// of Kodi's calls in order, a busy service, and a destroy while the fake holds its answers.
#include <gtest/gtest.h>

#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TavroTV.h"
#include "fake_service.h"
#include "guide_read_ahead.h"
#include "proxy_route.h"

namespace
{
using namespace std::chrono_literals;
using tavro::Failure;
using tavro_fake::Fault;
using tavro_kodi::GuideReadAhead;

constexpr int kChannels = 30;
constexpr int kFirst = 101;

// One TV group of kChannels channels, kFirst on.
std::string Catalogue()
{
  std::string channels;
  for (int id = kFirst; id < kFirst + kChannels; ++id)
    channels += std::string(channels.empty() ? "" : ",") + R"({"id":")" + std::to_string(id) +
                R"(","name":"Channel )" + std::to_string(id) + R"(","icon":"","is_video":1})";
  return R"({"groups":[{"id":"1","name":"All","channels":[)" + channels + "]}]}";
}

// Kodi's first guide pass: one window for every call, a day back and three ahead.
class GuideReadAheadTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fake.SetCatalogue(Catalogue());
    fake.Start();
    test_support::RouteRequestsTo(fake.ProxyUrl());
    auto signIn = TavroTV::SignIn("demo", "demo");
    ASSERT_EQ(signIn.failure, Failure::None);
    client = std::move(signIn.value);
    readAhead = std::make_unique<GuideReadAhead>([this] { return client; },
                                                 [this](const std::string& line)
                                                 {
                                                   const std::lock_guard<std::mutex> lock(mutex);
                                                   lines.push_back(line);
                                                 });
    readAhead->SetCatalogue(client->GetChannelList().value);
    fake.ClearRequests();
  }

  void TearDown() override
  {
    readAhead.reset();
    client.reset();
  }

  tavro::Outcome<EpgEntryList> Ask(int channel)
  {
    return readAhead->Guide(*client, channel, start, end);
  }

  // Each channel's epg requests, by the date asked: a date asked twice shows as 2.
  std::map<std::pair<std::string, std::string>, int> DatesAsked() const
  {
    std::map<std::pair<std::string, std::string>, int> asked;
    for (const tavro_fake::Request& request : fake.Requests())
      if (request.function == "epg")
        ++asked[{request.Param("cid"), request.Param("day")}];
    return asked;
  }

  tavro_fake::FakeService fake;
  std::shared_ptr<TavroTV> client;
  std::unique_ptr<GuideReadAhead> readAhead;
  const long start = static_cast<long>(std::time(nullptr)) - 86400;
  const long end = start + 4 * 86400;
  std::mutex mutex;
  std::vector<std::string> lines;
};

// The fake answers each date a little late, as over a line, so that the read-ahead's requests
// overlap; the checks count.
TEST_F(GuideReadAheadTest, APassInOrderIsAnsweredFromTheReadAheadAfterItsFirstTwoCalls)
{
  fake.SetDelay("epg", 20);
  std::vector<EpgEntryList> given;
  for (int id = kFirst; id < kFirst + kChannels; ++id)
  {
    tavro::Outcome<EpgEntryList> guide = Ask(id);
    ASSERT_EQ(guide.failure, Failure::None) << id;
    given.push_back(std::move(guide.value));
  }
  const GuideReadAhead::Counts counts = readAhead->CountsSoFar();
  EXPECT_EQ(counts.asked, size_t(kChannels));
  EXPECT_EQ(counts.answered, size_t(kChannels - 2));
  EXPECT_EQ(counts.fetched, size_t(kChannels - 2));
  const auto asked = DatesAsked();
  EXPECT_GE(asked.size(), size_t(kChannels * 4));
  for (const auto& [date, times] : asked)
    EXPECT_EQ(times, 1) << "channel " << date.first << " date " << date.second;
  EXPECT_LE(fake.Connections().mostInFlight, 6);
  EXPECT_GE(fake.Connections().mostInFlight, 2) << "the read-ahead asked one at a time";
  {
    const std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(lines, std::vector<std::string>{"Kodi's guide pass: 28 of 30 calls answered from "
                                              "the read-ahead (93%)"});
  }

  // The same programmes, cut and joined alike, as the client's own request gives.
  fake.SetDelay("epg", 0);
  for (int id = kFirst; id < kFirst + kChannels; ++id)
  {
    const tavro::Outcome<EpgEntryList> direct = client->GetEpg(id, start, end);
    ASSERT_EQ(direct.failure, Failure::None);
    EXPECT_FALSE(direct.value.empty());
    EXPECT_EQ(given[id - kFirst], direct.value) << id;
  }
}

// A single update, or calls out of the catalogue's order, start no read-ahead.
TEST_F(GuideReadAheadTest, CallsOutOfOrderFetchNothingAhead)
{
  for (const int id : {kFirst + 5, kFirst, kFirst + 2, kFirst + 9})
    ASSERT_EQ(Ask(id).failure, Failure::None);
  EXPECT_EQ(readAhead->CountsSoFar().fetched, 0u);
  std::map<std::string, int> channels;
  for (const auto& [date, times] : DatesAsked())
    channels[date.first] += times;
  EXPECT_EQ(channels.size(), 4u);
}

// The fake answers one channel's first date 429: from then on at most three exchanges are in
// flight, Kodi's own calls among them.
TEST_F(GuideReadAheadTest, ABusyServiceDuringTheReadAheadLowersTheRequestsInFlight)
{
  fake.SetDelay("epg", 100);
  const int busy = kFirst + 4;
  fake.Script("epg?cid=" + std::to_string(busy), R"({"message":"Too Many Requests"})", 429);
  for (int id = kFirst; id <= busy; ++id)
    ASSERT_EQ(Ask(id).failure, Failure::None) << id;
  const int before = fake.Connections().mostInFlight;
  // The fetches under way when the 429 came end first.
  const auto guard = std::chrono::steady_clock::now() + 60s;
  while (fake.Connections().inFlight > 3 && std::chrono::steady_clock::now() < guard)
    std::this_thread::sleep_for(10ms);
  fake.ClearRequests();
  for (int id = busy + 1; id < kFirst + kChannels; ++id)
    ASSERT_EQ(Ask(id).failure, Failure::None) << id;
  EXPECT_EQ(before, 6) << "the read-ahead kept fewer in flight before the 429";
  EXPECT_LE(fake.Connections().mostInFlight, 3);
  EXPECT_GE(readAhead->CountsSoFar().answered, size_t(kChannels - 4)) << "the read-ahead stopped";
}

// A service out of reach stops the read-ahead at once: nothing more is fetched until two calls
// follow the order again.
TEST_F(GuideReadAheadTest, AServiceOutStopsTheReadAheadUntilTwoCallsInOrder)
{
  fake.SetDelay("epg", 50);
  ASSERT_EQ(Ask(kFirst).failure, Failure::None);
  ASSERT_EQ(Ask(kFirst + 1).failure, Failure::None);
  fake.StopListening();
  const auto guard = std::chrono::steady_clock::now() + 60s;
  const auto quiet = [&]
  {
    const GuideReadAhead::Counts counts = readAhead->CountsSoFar();
    return counts.stopped > 0 && counts.inFlight == 0;
  };
  while (!quiet() && std::chrono::steady_clock::now() < guard)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(quiet());
  const size_t fetched = readAhead->CountsSoFar().fetched;
  fake.ResumeListening();
  fake.ClearRequests();

  ASSERT_EQ(Ask(kFirst + 10).failure, Failure::None);
  for (const auto& [date, times] : DatesAsked())
    EXPECT_EQ(date.first, std::to_string(kFirst + 10)) << "fetched ahead after the outage";
  ASSERT_EQ(Ask(kFirst + 11).failure, Failure::None);
  ASSERT_EQ(Ask(kFirst + 12).failure, Failure::None);
  EXPECT_GT(readAhead->CountsSoFar().fetched, fetched) << "two calls in order start it again";
  EXPECT_EQ(readAhead->CountsSoFar().answered, 1u) << "what waited when it stopped was kept";
}

// Destroying the read-ahead while the fake holds its answers open, a few bytes at a time too fast
// to count as stalled (so that only a guide day's bound of 120 s would end them), does not wait
// for them: the threads' stop flag cuts their exchanges.
TEST_F(GuideReadAheadTest, DestroyInTheMiddleReturnsWhileTheFakeHoldsTheStalledExchanges)
{
  fake.SetTrickle(20, 100);
  for (int id = kFirst + 2; id < kFirst + kChannels; ++id)
    fake.ScriptFaultAlways("epg?cid=" + std::to_string(id), Fault::Trickle);
  ASSERT_EQ(Ask(kFirst).failure, Failure::None);
  ASSERT_EQ(Ask(kFirst + 1).failure, Failure::None);
  const auto guard = std::chrono::steady_clock::now() + 30s;
  while (fake.Connections().inFlight < 6 && std::chrono::steady_clock::now() < guard)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(fake.Connections().inFlight, 6) << "the read-ahead's six exchanges";

  auto gone = std::async(std::launch::async, [&] { readAhead.reset(); });
  ASSERT_EQ(gone.wait_for(10s), std::future_status::ready) << "the destroy waited for the fake";
  int ahead = 0; // the read-ahead's requests: Kodi's calls asked for the first two channels
  for (const auto& [date, times] : DatesAsked())
    ahead += std::stoi(date.first) >= kFirst + 2 ? times : 0;
  EXPECT_EQ(ahead, 6) << "a thread asked for more once cut";
}
} // namespace
