// The programme guide handed to the host: day by day, cut to the window by position.
#include <climits>
#include <ctime>

#include "service_fixture.h"

namespace
{
using pvrhost::EpgRecord;
using Names = std::vector<std::string>;

constexpr long long kDay = 1393977600; // 5 March 2014, 00:00 UTC
constexpr long long kHour = 3600;
constexpr long long kOneDay = 24 * kHour;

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
  Names DaysAsked() const
  {
    Names days;
    for (const tavro_fake::Request& request : fake.Requests())
      days.push_back(request.Param("day"));
    return days;
  }
};

TEST_F(GuideTest, ADayIsCutToTheWindowByPosition)
{
  struct Case
  {
    long long from, to; // hours of the day
    Names titles;
  };
  const Case cases[] = {
      {8 * kHour + 1800, 10 * kHour + 1800, {"B"}},
      {9 * kHour, 11 * kHour, {"C"}}, // B starts exactly at the window start
      {7 * kHour, 12 * kHour, {"A", "B", "C"}},
      {9 * kHour + 900, 9 * kHour + 2700, {}}, // inside B
  };
  for (const Case& c : cases)
  {
    fake.ClearRequests();
    fake.Script("epg", kAbc);
    EXPECT_EQ(c.titles, Guide(7, kDay + c.from, kDay + c.to)) << c.from;
    ASSERT_EQ(1u, fake.Requests().size());
    EXPECT_EQ("cid=7&day=050314", fake.Requests()[0].rawQuery);
  }
}

TEST_F(GuideTest, RecordsCarryPositionalBroadcastIdsAndTheChannel)
{
  fake.Script("epg", kAbc);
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
  fake.Script("epg", kAbc);
  host.Guide(-1, kDay, kDay + 12 * kHour, records);
  EXPECT_EQ("cid=-1&day=050314", fake.Requests().back().rawQuery);
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ(4294967295u, records[0].broadcastId);
  EXPECT_EQ(0u, records[1].broadcastId);
}

TEST_F(GuideTest, AWindowAsksForEachDateFromItsStartAndJoinsThePieces)
{
  for (int d = 0; d < 3; ++d)
  {
    const long long day = kDay + d * kOneDay;
    fake.Script("epg", DayAnswer({{d == 0   ? "first"
                                   : d == 1 ? "second"
                                            : "third",
                                   day + 11 * kHour, day + 12 * kHour}}));
  }
  EXPECT_EQ((Names{"first", "second", "third"}),
            Guide(7, kDay + 10 * kHour, kDay + 3 * kOneDay + 10 * kHour));
  EXPECT_EQ((Names{"050314", "060314", "070314"}), DaysAsked());
}

TEST_F(GuideTest, TheFirstEmptyDateEndsTheWindow)
{
  fake.Script("epg", DayAnswer({{"first", kDay + 11 * kHour, kDay + 12 * kHour}}));
  fake.Script("epg", R"({"epg":[]})");
  fake.Script("epg", DayAnswer({{"third", kDay + 2 * kOneDay, kDay + 2 * kOneDay + kHour}}));
  EXPECT_EQ((Names{"first"}), Guide(7, kDay + 10 * kHour, kDay + 3 * kOneDay + 10 * kHour));
  EXPECT_EQ((Names{"050314", "060314"}), DaysAsked());
}

TEST_F(GuideTest, AnEveningToAMorningTwoDaysLaterAsksForTwoDates)
{
  fake.ScriptAlways("epg", R"({"epg":[{"progname":"X","ut_start":0,"ut_end":0}]})");
  Guide(7, kDay + 18 * kHour, kDay + 2 * kOneDay + 6 * kHour);
  EXPECT_EQ((Names{"050314", "060314"}), DaysAsked());
}

TEST_F(GuideTest, AnEmptyWindowAsksNothing)
{
  EXPECT_TRUE(Guide(7, kDay, kDay).empty());
  EXPECT_TRUE(Guide(7, kDay, kDay - 1).empty());
  EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(GuideTest, TheDateIsTheUtcDateWhateverTheLocalZone)
{
  const char* saved = getenv("TZ");
  const std::string previous = saved != nullptr ? saved : "";
  for (const char* zone : {"XST-14", "YST+12"})
  {
    setenv("TZ", zone, 1);
    tzset();
    fake.ClearRequests();
    Guide(7, kDay + 23 * kHour + 1800, kDay + 23 * kHour + 1801);
    EXPECT_EQ((Names{"050314"}), DaysAsked()) << zone;
  }
  saved != nullptr ? setenv("TZ", previous.c_str(), 1) : unsetenv("TZ");
  tzset();
}

TEST_F(GuideTest, ProgrammesOfOddShapesAreHandedOverAsFarAsTheyGo)
{
  fake.Script("epg", R"({"epg":[null,{"progname":"R","ut_start":1000.7,"ut_end":-1.5},"x",
                               {"progname":"Far","ut_start":4294967296,"ut_end":0}]})");
  std::vector<EpgRecord> records;
  host.Guide(7, -10, 10, records);
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("", records[0].title);
  EXPECT_FALSE(records[0].titleIsNull);
  EXPECT_EQ(0, records[0].startTime);
  EXPECT_EQ(1000, records[1].startTime);
  EXPECT_EQ(-1, records[1].endTime);
  EXPECT_EQ(8u, records[1].broadcastId);
}

TEST_F(GuideTest, TheDayLoopEndsAtTheEndOf32BitTime)
{
  fake.ScriptAlways("epg", DayAnswer({{"Last", 2147472000, 2147483647}}));
  EXPECT_TRUE(Guide(7, 2147472000 + kHour, 2147483647).empty());
  EXPECT_EQ((Names{"190138"}), DaysAsked());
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
