// The read-ahead's plain parts: the order Kodi's guide calls follow, the waiting lists' bounds,
// and the budget of exchanges in flight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange_budget.h"
#include "guide_order.h"
#include "guide_waiting.h"

namespace
{
using namespace std::chrono_literals;
using tavro_kodi::Clock;
using tavro_kodi::ExchangeBudget;
using tavro_kodi::GuideOrder;
using tavro_kodi::GuideWindow;
using tavro_kodi::WaitingGuides;

// Four days long, starting 3600 s past a multiple of 86400. The products are computed in int: the
// larger end, 1728349200, still fits 32 bits.
const GuideWindow kPass{86400 * 20000 + 3600, 86400 * 20004 + 3600};
const GuideWindow kLaterPass{kPass.start + 7200, kPass.end + 7200};

// Moves both ends, so the length stays. A shift of one second is enough to make a repeated call's
// window differ from the one before.
GuideWindow Shifted(const GuideWindow& window, long by)
{
  return {window.start + by, window.end + by};
}

// Next answers only when the last two calls are neighbours in an order, the last pass's or else
// the catalogue's. It then gives what follows the last call there, less what the current pass has
// asked.
TEST(GuideOrderTest, TheNextChannelsFollowTwoCallsInOrder)
{
  // Not sorted, so that position and not the channel's number must decide. With calls 1, 7, then
  // 1, 5, 3, the repeated 1 begins a second pass; 5 and 3 are neighbours here, and of the 9, 1, 7,
  // 2 that follow, 1 is dropped as asked in this pass while 7, asked only in the first, stays.
  const std::vector<int> catalogue{5, 3, 9, 1, 7, 2};
  const struct
  {
    const char* what;
    std::vector<std::pair<int, GuideWindow>> calls;
    size_t count;
    std::vector<int> next;
  } cases[] = {
      {"one call: a single update starts nothing", {{5, kPass}}, 20, {}},
      {"two in the catalogue's order", {{5, kPass}, {3, kPass}}, 20, {9, 1, 7, 2}},
      {"at most count", {{5, kPass}, {3, kPass}}, 2, {9, 1}},
      {"two out of order", {{5, kPass}, {9, kPass}}, 20, {}},
      {"a pass broken off goes on in a later window",
       {{5, kPass}, {3, kLaterPass}},
       20,
       {9, 1, 7, 2}},
      {"in order again after a jump", {{5, kPass}, {1, kPass}, {7, kPass}}, 20, {2}},
      {"a channel not in the catalogue", {{5, kPass}, {4, kPass}}, 20, {}},
      // The first pass asked 1 and 7 before the rest: the second follows that order.
      {"the last pass's order",
       {{1, kPass}, {7, kPass}, {5, kPass}, {3, kPass}, {1, kLaterPass}, {7, kLaterPass}},
       20,
       {5, 3}},
      {"the catalogue's, where the last pass's does not hold the calls",
       {{1, kPass}, {7, kPass}, {1, kLaterPass}, {5, kLaterPass}, {3, kLaterPass}},
       20,
       {9, 7, 2}},
      {"a single update, asked again, is no order",
       {{5, kPass},
        {3, kPass},
        {9, kPass},
        {5, kLaterPass},
        {5, Shifted(kLaterPass, 1)},
        {3, Shifted(kLaterPass, 1)}},
       20,
       {9}},
      {"what this pass asked is left out", {{9, kPass}, {5, kPass}, {3, kPass}}, 20, {1, 7, 2}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A new order for each row, since passes are remembered and would otherwise carry over into
    // the next row's answer.
    GuideOrder order;
    order.SetCatalogue(catalogue);
    for (const auto& [channel, window] : c.calls)
      order.Called(channel, window);
    EXPECT_EQ(order.Next(c.count), c.next);
  }
}

// Called returns true when the call begins a pass: the very first call, or a channel that the
// current pass already holds. A changed window alone does not begin one.
TEST(GuideOrderTest, APassEndsWhenAChannelIsAskedAgain)
{
  GuideOrder order;
  order.SetCatalogue({1, 2, 3});
  EXPECT_TRUE(order.Called(1, kPass));
  EXPECT_FALSE(order.Called(2, kPass));
  EXPECT_FALSE(order.AtTheEnd());
  EXPECT_FALSE(order.Called(3, kLaterPass)) << "broken off, and gone on";
  EXPECT_TRUE(order.AtTheEnd());
  // The window is the latest call's, not the one that the pass began with.
  EXPECT_EQ(order.Window(), kLaterPass);
  EXPECT_TRUE(order.Called(1, kLaterPass));
  // An outage: the calls must follow the order anew, two in a row.
  order.Called(2, kLaterPass);
  // Without this, the calls 1 and 2 just made would let Next give 3.
  order.Interrupt();
  EXPECT_TRUE(order.Next(20).empty());
  order.Called(3, kLaterPass);
  EXPECT_TRUE(order.Next(20).empty()) << "one call since";
}

TavroEpgEntry Programme(int start, int end, const std::string& title = "News")
{
  return TavroEpgEntry{title, start, end};
}

TEST(GuideWaitingTest, AListServesACoveredWindowCutToItOnce)
{
  const int day = 86400 * 20000;
  const GuideWindow fetched{day + 3600, day + 4 * 86400};
  // The first programme begins before the fetched window but ends inside it, so the first row
  // expects it whole, with its own start kept.
  const EpgEntryList programmes{Programme(day, day + 7200), Programme(day + 7200, day + 9000),
                                Programme(day + 9000, day + 86400)};
  const struct
  {
    // A programme counts as inside when it ends after the window's start and begins before its
    // end. For 7300 to 9000 past the day, the one ending at 7200 and the one starting at 9000 both
    // fall out.
    const char* what;
    GuideWindow asked;
    std::vector<int> starts; // of the programmes given; none: no answer
    bool answered;
  } cases[] = {
      {"the same window", fetched, {day, day + 7200, day + 9000}, true},
      {"a window within, cut to it", {day + 7200, day + 9000}, {day + 7200}, true},
      {"touching an edge is not inside", {day + 7300, day + 9000}, {day + 7200}, true},
      {"a later date's start asks other dates", {day + 86400, day + 2 * 86400}, {}, false},
      {"past the fetched end", {fetched.start, fetched.end + 1}, {}, false},
      {"an earlier start", {fetched.start - 1, fetched.end}, {}, false},
  };
  // Time is passed in, so no test here has to sleep to let a list age.
  const Clock::time_point now = Clock::now();
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    WaitingGuides waiting;
    ASSERT_TRUE(waiting.Put(7, fetched, programmes, now));
    const auto taken = waiting.Take(7, c.asked, now);
    ASSERT_EQ(taken.has_value(), c.answered);
    if (taken)
    {
      std::vector<int> starts;
      for (const TavroEpgEntry& entry : *taken)
        starts.push_back(entry.StartTime);
      EXPECT_EQ(starts, c.starts);
    }
    EXPECT_FALSE(waiting.Take(7, c.asked, now)) << "a list is taken once";
    // Holds for the unanswered rows too: a Take whose window does not fit still drops the list and
    // its bytes.
    EXPECT_EQ(waiting.Bytes(), 0u);
  }
}

TEST(GuideWaitingTest, ListsKeepToTheirBounds)
{
  const GuideWindow window{100, 200};
  const Clock::time_point now = Clock::now();
  WaitingGuides waiting;
  // Fills the channels' bound exactly, so the next new channel is the one refused.
  for (int channel = 0; channel < int(WaitingGuides::kMostChannels); ++channel)
    ASSERT_TRUE(waiting.Put(channel, window, {Programme(100, 200)}, now));
  EXPECT_TRUE(waiting.Full());
  EXPECT_FALSE(waiting.Put(99, window, {Programme(100, 200)}, now)) << "21 channels";
  EXPECT_TRUE(waiting.Take(0, window, now));
  EXPECT_TRUE(waiting.Put(99, window, {Programme(100, 200)}, now)) << "a channel taken frees one";

  // A minute's life, from each list's fetch.
  waiting.Expire(now + WaitingGuides::kLife - 1s);
  // Channel 0 was taken and 99 put in its place, so the count is back at the bound one second
  // before the lists' end. At exactly kLife they are already too old.
  EXPECT_EQ(waiting.Channels(), WaitingGuides::kMostChannels);
  EXPECT_FALSE(waiting.Take(1, window, now + WaitingGuides::kLife)) << "waited a minute";
  waiting.Expire(now + WaitingGuides::kLife);
  EXPECT_EQ(waiting.Channels(), 0u);
  EXPECT_EQ(waiting.Bytes(), 0u);

  // The bytes: titles of a few MiB fill 16 MiB in four channels.
  const std::string title(5 << 20, 'x');
  // Each title is 5 MiB: three make 15 MiB, and a fourth would make 20, past the bound of 16. A
  // refused Put adds 0 to the count.
  size_t kept = 0;
  for (int channel = 0; channel < 5; ++channel)
    kept += waiting.Put(channel, window, {Programme(100, 200, title)}, now);
  EXPECT_EQ(kept, 3u);
  EXPECT_LE(waiting.Bytes(), WaitingGuides::kMostBytes);
}

// The limit starts at 6, is halved rounding down but not below 1, and regains 1 for each full
// quiet minute up to 6. A playing stream lowers it to 2 at most.
TEST(ExchangeBudgetTest, HalvedByABusyServiceAndGivenBackByQuietMinutes)
{
  const Clock::time_point t = Clock::now();
  const struct
  {
    const char* what;
    std::vector<Clock::duration> throttled; // when the service answered 429 or 503
    Clock::duration playingFor;             // from t
    Clock::duration at;
    // For throttles at 0 s and 2 min: 6 is halved to 3, two quiet minutes make it 5, and the
    // second halving gives 2.
    unsigned limit;
  } cases[] = {
      {"a quiet service", {}, 0s, 0s, 6},
      {"one 429", {0s}, 0s, 0s, 3},
      {"two", {0s, 0s}, 0s, 0s, 1},
      {"down to one, never none", {0s, 0s, 0s, 0s}, 0s, 0s, 1},
      {"a quiet minute gives one back", {0s}, 0s, 60s, 4},
      {"59 s is no minute", {0s}, 0s, 59s, 3},
      {"back to six, no further", {0s, 0s}, 0s, 10min, 6},
      {"a 429 after two quiet minutes halves what they gave back", {0s, 2min}, 0s, 2min, 2},
      {"while a stream plays", {}, 1h, 0s, 2},
      {"while a stream plays, halved", {0s, 0s}, 1h, 0s, 1},
      {"once it has stopped", {}, 1h, 1h, 6},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    ExchangeBudget budget;
    for (const Clock::duration when : c.throttled)
      budget.Throttled(t + when);
    // Zero stands for no stream in the table. The end itself no longer counts as playing: until 1
    // h, asked at 1 h, gives 6 again.
    if (c.playingFor > 0s)
      budget.PlayingUntil(t + c.playingFor);
    EXPECT_EQ(budget.Limit(t + c.at), c.limit);
  }
}
} // namespace
