// The guide of a window that begins before today, as Kodi's does (it begins yesterday), from a
// service that may keep no guide of the dates gone by: the client with now fixed.
#include <memory>
#include <set>

#include "TavroTV.h"
#include "guide_days.h"
#include "service_fixture.h"

namespace
{
using Names = std::vector<std::string>;

constexpr long long kToday = 1393977600; // 5 March 2014, 00:00 UTC
constexpr long long kHour = 3600;
constexpr long long kDay = 24 * kHour;
constexpr long long kNow = kToday + 12 * kHour;

const char* const kNone = R"({"epg":[]})";
const char* const kError = R"({"error":{"code":12,"message":"No guide"}})";

// A programme from 08:00 to 09:00 of the date `days` after today's.
std::string Morning(const char* title, int days)
{
  const long long start = kToday + days * kDay + 8 * kHour;
  return R"({"epg":[{"progname":")" + std::string(title) + R"(","ut_start":)" +
         std::to_string(start) + R"(,"ut_end":)" + std::to_string(start + kHour) + "}]}";
}

// The service's date of the window's date-th date, the window beginning `from` days from now.
std::string Date(int from, size_t date)
{
  return test_support::ServiceDate(kNow + (from + static_cast<long long>(date)) * kDay);
}

class GuideWindowTest : public ServiceTest
{
protected:
  void SetUp() override
  {
    ServiceTest::SetUp();
    signIn = TavroTV::SignIn("demo", "demo");
    ASSERT_NE(signIn.value, nullptr);
  }

  // The dates asked, in no order: a window's dates are asked at once.
  std::set<std::string> DaysAsked() const
  {
    std::set<std::string> days;
    for (const tavro_fake::Request& request : fake.Requests())
      if (request.function == "epg")
        days.insert(request.Param("day"));
    return days;
  }

  tavro::Outcome<std::unique_ptr<TavroTV>> signIn;
};

// A date before today without programmes neither ends the window nor asks for the date before
// it; from today on, the first date without programmes ends the window as it always did.
TEST_F(GuideWindowTest, ADateGoneByWithoutAGuideEndsNothing)
{
  const struct
  {
    const char* what;
    int from, to;                     // days from now
    std::vector<std::string> answers; // of its dates in order, the others none
    Names titles;
    std::set<std::string> days;
    tavro::Failure failure = tavro::Failure::None;
  } cases[] = {
      {"Kodi's window, no guide of yesterday",
       -1,
       2,
       {kNone, Morning("today", 0), Morning("tomorrow", 1), Morning("after", 2)},
       {"today", "tomorrow", "after"},
       {"040314", "050314", "060314", "070314"}},
      {"no guide of the two dates gone by",
       -2,
       1,
       {kNone, kNone, Morning("today", 0), Morning("tomorrow", 1)},
       {"today", "tomorrow"},
       {"030314", "040314", "050314", "060314"}},
      {"no guide of today ends the window",
       -1,
       2,
       {kNone, kNone},
       {},
       {"040314", "050314", "060314", "070314"}},
      {"no guide of tomorrow ends the window",
       -1,
       2,
       {Morning("yesterday", -1), Morning("today", 0), kNone},
       {"today"},
       {"040314", "050314", "060314", "070314"}},
      {"a date gone by that fails ends the window with its reason",
       -1,
       2,
       {kError},
       {},
       {"040314", "050314", "060314", "070314"},
       tavro::Failure::ServiceError},
  };
  for (const auto& c : cases)
  {
    fake.ClearRequests();
    fake.ClearScripts();
    for (size_t date = 0; date < c.answers.size(); ++date)
      fake.Script("epg?day=" + Date(c.from, date), c.answers[date]);
    fake.ScriptAlways("epg", kNone);
    const tavro::Outcome<EpgEntryList> guide = signIn.value->GetEpg(
        7, static_cast<long>(kNow + c.from * kDay), static_cast<long>(kNow + c.to * kDay), kNow);
    Names titles;
    for (const TavroEpgEntry& entry : guide.value)
      titles.push_back(entry.Title);
    EXPECT_EQ(c.titles, titles) << c.what;
    EXPECT_EQ(c.days, DaysAsked()) << c.what;
    EXPECT_EQ(c.failure, guide.failure) << c.what;
  }
}
// A window that reaches back years asks for the last month of its dates gone by, not for each.
TEST_F(GuideWindowTest, AWindowFromLongAgoAsksForTheLastMonthGoneByAlone)
{
  fake.ClearRequests();
  signIn.value->GetEpg(7, static_cast<long>(kNow - 1000 * kDay), static_cast<long>(kNow), kNow);
  const std::set<std::string> days = DaysAsked();
  EXPECT_EQ(days.count("020214"), 1u); // 31 dates before 5 March 2014
  EXPECT_EQ(days.count("010214"), 0u);
  EXPECT_LE(days.size(), 32u);
}
} // namespace
