// The programme guide handed to the host: every UTC date of the window, each day's programmes
// that overlap it.
#include <algorithm>
#include <climits>
#include <ctime>

#include "guide_days.h"
#include "service_fixture.h"

namespace
{
using pvrhost::EpgRecord;
using Names = std::vector<std::string>;

constexpr long long kHour = 3600;
constexpr long long kOneDay = 24 * kHour;
// The day that the windows begin on, a date from today on, and the service's dates of it, of the
// three after it and of the one before.
const long long kDay = test_support::MidnightAfterToday();
const std::string kDates[] = {
    test_support::ServiceDate(kDay), test_support::ServiceDate(kDay + kOneDay),
    test_support::ServiceDate(kDay + 2 * kOneDay), test_support::ServiceDate(kDay + 3 * kOneDay)};
const std::string kDateBefore = test_support::ServiceDate(kDay - kOneDay);

// Zones far apart, so that a local date differs from the UTC one on one side or the other.
const char* const kZones[] = {"XST-14", "UTC0", "YST+12"};

struct Programme
{
  const char* title;
  long long start, end;
};

std::string DayAnswer(const std::vector<Programme>& programmes)
{
  std::string answer = R"({"epg":[)";
  for (const Programme& p : programmes)
  {
    if (answer.back() == '}')
      answer += ',';
    answer += R"({"progname":")" + std::string(p.title) + R"(","ut_start":)" +
              std::to_string(p.start) + R"(,"ut_end":)" + std::to_string(p.end) + "}";
  }
  return answer + "]}";
}

// A from 08:00 to 09:00, B from 09:00 to 10:00 and C from 10:00 to 11:00.
const std::string kAbc = DayAnswer({{"A", kDay + 8 * kHour, kDay + 9 * kHour},
                                    {"B", kDay + 9 * kHour, kDay + 10 * kHour},
                                    {"C", kDay + 10 * kHour, kDay + 11 * kHour}});

Names Titles(const std::vector<EpgRecord>& records)
{
  Names titles;
  for (const EpgRecord& record : records)
    titles.push_back(record.title);
  return titles;
}

// The local time zone for as long as it lives; the one before it comes back after.
class LocalZone
{
public:
  explicit LocalZone(const char* zone)
  {
    const char* saved = getenv("TZ");
    m_had = saved != nullptr;
    m_previous = m_had ? saved : "";
    setenv("TZ", zone, 1);
    tzset();
  }
  ~LocalZone()
  {
    m_had ? setenv("TZ", m_previous.c_str(), 1) : unsetenv("TZ");
    tzset();
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

private:
  bool m_had;
  std::string m_previous;
};

class GuideTest : public AddonTest
{
protected:
  void SetUp() override
  {
    AddonTest::SetUp();
    CreateSignedIn();
  }
  Names Guide(int channel, long long start, long long end)
  {
    std::vector<EpgRecord> records;
    EXPECT_EQ(0, host.Guide(channel, start, end, records));
    return Titles(records);
  }
  // The dates asked, in no order: a window's dates are asked at once.
  Names DaysAsked() const
  {
    Names days;
    for (const tavro_fake::Request& request : fake.Requests())
      days.push_back(request.Param("day"));
    return Sorted(days);
  }
  static Names Sorted(Names names)
  {
    std::sort(names.begin(), names.end());
    return names;
  }
  // The date's answer, whenever it is asked.
  void ScriptDate(const std::string& date, const std::string& answer)
  {
    fake.Script("epg?day=" + date, answer);
  }
};

TEST_F(GuideTest, ADayGivesEveryProgrammeThatOverlapsTheWindow)
{
  struct Case
  {
    long long from, to; // seconds into the day
    Names titles;
    bool dateBefore; // the day's first programme begins after the start
  };
  const Case cases[] = {
      {8 * kHour + 1800, 10 * kHour + 1800, {"A", "B", "C"}, false}, // A on air at the start
      {9 * kHour, 11 * kHour, {"B", "C"}, false},                    // A ends exactly at the start
      {8 * kHour, 9 * kHour, {"A"}, false},                          // B starts exactly at the end
      {7 * kHour, 12 * kHour, {"A", "B", "C"}, true},
      {9 * kHour + 900, 9 * kHour + 2700, {"B"}, false}, // inside B
      {11 * kHour, 12 * kHour, {}, false},               // after the last programme
  };
  for (const Case& c : cases)
  {
    fake.ClearRequests();
    fake.ClearScripts();
    fake.Script("epg", kAbc);
    fake.Script("epg", R"({"epg":[]})");
    EXPECT_EQ(c.titles, Guide(7, kDay + c.from, kDay + c.to)) << c.from;
    ASSERT_EQ(c.dateBefore ? 2u : 1u, fake.Requests().size()) << c.from;
    EXPECT_EQ("cid=7&day=" + kDates[0], fake.Requests()[0].rawQuery);
  }
}

// The service lists a programme under the date it starts on: the one on air at the window's start
// stands under the date before when the start's date has nothing that begins by the start.
TEST_F(GuideTest, TheProgrammeOnAirAtTheStartComesFromTheDateBeforeWhenItBeganThere)
{
  const std::string before =
      DayAnswer({{"Eve", kDay - 4 * kHour, kDay - kHour}, {"Late", kDay - kHour, kDay + 1800}});
  const std::string night = DayAnswer({{"Night", kDay + 1800, kDay + 2 * kHour}});
  const std::string next = DayAnswer({{"Next", kDay + kOneDay, kDay + kOneDay + kHour}});
  const char* const none = R"({"epg":[]})";
  const char* const error = R"({"error":{"code":12,"message":"No guide"}})";
  struct Case
  {
    const char* what;
    long long from, to;                                       // from kDay
    std::vector<std::pair<std::string, std::string>> answers; // of each date
    Names titles, days;
  };
  const Case cases[] = {
      {"on air since the date before",
       900,
       2 * kHour,
       {{kDates[0], night}, {kDateBefore, before}},
       {"Late", "Night"},
       {kDates[0], kDateBefore}},
      {"the start's date has no guide",
       900,
       kOneDay + kHour,
       {{kDates[0], none}, {kDateBefore, before}, {kDates[1], next}},
       {"Late"},
       {kDates[0], kDateBefore, kDates[1]}},
      {"an empty date before adds nothing and ends nothing",
       900,
       kOneDay + kHour,
       {{kDates[0], night}, {kDateBefore, none}, {kDates[1], next}},
       {"Night", "Next"},
       {kDates[0], kDateBefore, kDates[1]}},
      {"a failed date before adds nothing and ends nothing",
       900,
       kOneDay + kHour,
       {{kDates[0], night}, {kDateBefore, error}, {kDates[1], next}},
       {"Night", "Next"},
       {kDates[0], kDateBefore, kDates[1]}},
      {"the first programme begins at the start",
       1800,
       2 * kHour,
       {{kDates[0], night}},
       {"Night"},
       {kDates[0]}},
      {"the start's date fails",
       900,
       kOneDay + kHour,
       {{kDates[0], error}, {kDates[1], next}},
       {},
       {kDates[0], kDates[1]}},
  };
  for (const Case& c : cases)
  {
    fake.ClearRequests();
    fake.ClearScripts();
    for (const auto& [date, answer] : c.answers)
      ScriptDate(date, answer);
    EXPECT_EQ(c.titles, Guide(7, kDay + c.from, kDay + c.to)) << c.what;
    EXPECT_EQ(Sorted(c.days), DaysAsked()) << c.what;
  }
}

// The fake's own guide, whose programmes run across midnight: the one on air half a minute after
// midnight began the evening before.
TEST_F(GuideTest, TheProgrammeOnAirJustAfterMidnightIsInTheGuide)
{
  fake.SetGuideAnchor(kDay);
  const int channel = 101;
  const std::vector<tavro_fake::Programme> evening = fake.GuideDay(channel, kDay - 1);
  ASSERT_FALSE(evening.empty());
  const tavro_fake::Programme& last = evening.back();
  ASSERT_GT(last.end, kDay + 30) << "the fake's evening runs past midnight";
  const Names titles = Guide(channel, kDay + 30, kDay + kHour);
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(last.title, titles.front());
}

TEST_F(GuideTest, RecordsCarryPositionalBroadcastIdsAndTheChannel)
{
  fake.Script("epg", kAbc);
  fake.Script("epg", R"({"epg":[]})"); // the date before
  std::vector<EpgRecord> records;
  ASSERT_EQ(0, host.Guide(100, kDay, kDay + 12 * kHour, records));
  ASSERT_EQ(3u, records.size());
  for (unsigned i = 0; i < 3; ++i)
  {
    EXPECT_EQ(100u + i, records[i].broadcastId);
    EXPECT_EQ(100u, records[i].channelNumber);
    EXPECT_EQ(kDay + (8 + i) * kHour, records[i].startTime);
    EXPECT_EQ(kDay + (9 + i) * kHour, records[i].endTime);
    EXPECT_TRUE(records[i].otherMembersZero);
  }
  EXPECT_TRUE(host.HandlesMatched());

  // Ids are computed unsigned: channel -1 wraps to 0 at its second programme.
  fake.ClearRequests();
  fake.Script("epg", kAbc);
  fake.Script("epg", R"({"epg":[]})");
  host.Guide(-1, kDay, kDay + 12 * kHour, records);
  EXPECT_EQ("cid=-1&day=" + kDates[0], fake.Requests().front().rawQuery);
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ(4294967295u, records[0].broadcastId);
  EXPECT_EQ(0u, records[1].broadcastId);
}

TEST_F(GuideTest, AListOutOfTimeOrderIsHandedOverInTheServicesOrder)
{
  fake.Script("epg", DayAnswer({{"C", kDay + 10 * kHour, kDay + 11 * kHour},
                                {"late", kDay + 20 * kHour, kDay + 21 * kHour},
                                {"A", kDay + 8 * kHour, kDay + 9 * kHour},
                                {"B", kDay + 9 * kHour, kDay + 10 * kHour}}));
  EXPECT_EQ((Names{"C", "A", "B"}), Guide(7, kDay + 8 * kHour + 1800, kDay + 12 * kHour));
}

// Each date of the window in turn, from the start's to that of its last second, whatever the
// local zone: the date that holds the end is asked for unless the end is its midnight.
TEST_F(GuideTest, AWindowAsksForEveryUtcDateItTouches)
{
  struct Case
  {
    long long from, to; // from kDay
    Names days;
  };
  const Case cases[] = {
      {6 * kHour + 51 * 60, kOneDay + 6 * kHour + 51 * 60, {kDates[0], kDates[1]}},
      {18 * kHour, 2 * kOneDay + 6 * kHour, {kDates[0], kDates[1], kDates[2]}},
      {0, kOneDay, {kDates[0]}}, // ends exactly at midnight
      {10 * kHour, 2 * kOneDay, {kDates[0], kDates[1]}},
      {kOneDay - 1, kOneDay + 1, {kDates[0], kDates[1]}},
      {23 * kHour + 1800, 23 * kHour + 1801, {kDates[0]}},
      {-kDay - 10, -kDay + 10, {"311269", "010170"}}, // before 1970 as well
  };
  // A programme that begins before every window: no date before is asked.
  fake.ScriptAlways("epg",
                    R"({"epg":[{"progname":"X","ut_start":-2147483648,"ut_end":-2147483648}]})");
  for (const char* zone : kZones)
  {
    const LocalZone local(zone);
    for (const Case& c : cases)
    {
      fake.ClearRequests();
      Guide(7, kDay + c.from, kDay + c.to);
      EXPECT_EQ(Sorted(c.days), DaysAsked()) << zone << " " << c.from << " to " << c.to;
    }
  }
}

// Three dates and the morning of a fourth; each date's evening programme runs into the next
// morning, as the service lists them.
TEST_F(GuideTest, AWindowOfDaysJoinsTheirPiecesWithIdsByPosition)
{
  const char* const titles[][2] = {{"a0", "b0"}, {"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}};
  for (const char* zone : kZones)
  {
    const LocalZone local(zone);
    fake.ClearRequests();
    for (int d = 0; d < 4; ++d)
    {
      const long long day = kDay + d * kOneDay;
      ScriptDate(kDates[d],
                 DayAnswer({{titles[d][0], day + 9 * kHour, day + 11 * kHour},
                            {titles[d][1], day + 11 * kHour, day + kOneDay + 9 * kHour}}));
    }
    std::vector<EpgRecord> records;
    ASSERT_EQ(0, host.Guide(40, kDay + 10 * kHour, kDay + 3 * kOneDay + 10 * kHour, records));
    EXPECT_EQ((Names{"a0", "b0", "a1", "b1", "a2", "b2", "a3"}), Titles(records)) << zone;
    for (unsigned i = 0; i < records.size(); ++i)
      EXPECT_EQ(40u + i, records[i].broadcastId) << zone;
    EXPECT_EQ(Sorted({kDates[0], kDates[1], kDates[2], kDates[3]}), DaysAsked()) << zone;
  }
}

// A date that gives nothing for the window goes on to the next; the first empty date ends it,
// though the dates after it were asked with it.
TEST_F(GuideTest, TheFirstEmptyDateEndsTheWindow)
{
  for (const char* zone : kZones)
  {
    const LocalZone local(zone);
    fake.ClearRequests();
    ScriptDate(kDates[0], DayAnswer({{"before", kDay + 8 * kHour, kDay + 9 * kHour}}));
    ScriptDate(kDates[1], DayAnswer({{"second", kDay + kOneDay, kDay + kOneDay + kHour}}));
    ScriptDate(kDates[2], R"({"epg":[]})");
    ScriptDate(kDates[3], DayAnswer({{"fourth", kDay + 3 * kOneDay, kDay + 3 * kOneDay + kHour}}));
    EXPECT_EQ((Names{"second"}), Guide(7, kDay + 10 * kHour, kDay + 3 * kOneDay + 10 * kHour))
        << zone;
    EXPECT_EQ(Sorted({kDates[0], kDates[1], kDates[2], kDates[3]}), DaysAsked()) << zone;
    fake.ClearScripts();
  }
}

// Kodi's window begins yesterday, and a service may keep no guide of the dates gone by: a date
// before today without programmes ends nothing and asks for nothing before it.
TEST_F(GuideTest, AWindowFromYesterdayGoesOnPastADateGoneByWithoutAGuide)
{
  const long long today = kDay - kOneDay;
  const long long yesterday = today - kOneDay;
  ScriptDate(test_support::ServiceDate(yesterday), R"({"epg":[]})");
  ScriptDate(kDateBefore, DayAnswer({{"today", today + 13 * kHour, today + 14 * kHour}}));
  ScriptDate(kDates[0], DayAnswer({{"tomorrow", kDay + kHour, kDay + 2 * kHour}}));
  EXPECT_EQ((Names{"today", "tomorrow"}), Guide(7, yesterday + 12 * kHour, kDay + 12 * kHour));
  EXPECT_EQ(Sorted({test_support::ServiceDate(yesterday), kDateBefore, kDates[0]}), DaysAsked());
}

TEST_F(GuideTest, AnEmptyWindowAsksNothing)
{
  EXPECT_TRUE(Guide(7, kDay, kDay).empty());
  EXPECT_TRUE(Guide(7, kDay, kDay - 1).empty());
  EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(GuideTest, ProgrammesOfOddShapesAreHandedOverAsFarAsTheyGo)
{
  fake.Script("epg", R"({"epg":[null,{"progname":"R","ut_start":1000.7,"ut_end":-1.5},"x",
                               {"progname":"Far","ut_start":4294967296,"ut_end":0}]})");
  fake.Script("epg", R"({"epg":[]})"); // the date before
  std::vector<EpgRecord> records;
  host.Guide(7, -10, 1010, records);
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("", records[0].title);
  EXPECT_FALSE(records[0].titleIsNull);
  EXPECT_EQ(0, records[0].startTime);
  EXPECT_EQ(1000, records[1].startTime);
  EXPECT_EQ(-1, records[1].endTime);
  EXPECT_EQ(8u, records[1].broadcastId);
}

// The last day of 32-bit time: its date is asked for, and the day loop ends after it.
TEST_F(GuideTest, TheDayLoopEndsAtTheEndOf32BitTime)
{
  constexpr long long kLastMidnight = 2147472000; // 19 January 2038, 00:00 UTC
  ScriptDate("180138",
             DayAnswer({{"Eve", kLastMidnight - kOneDay + 20 * kHour, kLastMidnight + kHour}}));
  ScriptDate("190138", DayAnswer({{"Last", kLastMidnight + kHour, 2147483647}}));
  EXPECT_EQ((Names{"Eve", "Last"}), Guide(7, kLastMidnight - kHour, 2147483647));
  EXPECT_EQ((Names{"180138", "190138"}), DaysAsked());
}

TEST_F(GuideTest, AnInstantTheCalendarCannotHoldHasNoGuide)
{
  if (sizeof(time_t) < 8)
    GTEST_SKIP() << "every 32-bit instant has a date";
  EXPECT_TRUE(Guide(7, LLONG_MAX - 1000, LLONG_MAX).empty());
  EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(AddonTest, NoGuideOutsideACreatedAddon)
{
  std::vector<EpgRecord> records;
  EXPECT_EQ(0, host.Guide(7, kDay, kDay + kOneDay, records));
  ASSERT_EQ(0, host.Create());
  host.Destroy();
  fake.ClearRequests();
  EXPECT_EQ(0, host.Guide(7, kDay, kDay + kOneDay, records));
  EXPECT_TRUE(records.empty());
  EXPECT_TRUE(fake.Requests().empty());
}
} // namespace
