// The built-in programme guide: a week of contiguous programmes per channel, made from a seed.
#include "fake_data.h"
#include "service_core.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>

namespace tavro_fake
{
namespace
{

constexpr std::int64_t kDay = 86400;
constexpr int kMinutesPerDay = 1440;

// Unsigned arithmetic wraps on overflow, which the mixing relies on. Changing a constant changes
// the guide that a given seed produces.
std::uint64_t Mix(std::uint64_t x)
{
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A small deterministic stream of numbers for one channel and date.
class Dice
{
public:
  Dice(std::uint64_t seed, int cid, std::int64_t dayNumber)
      : m_state(Mix(Mix(seed) ^ Mix(static_cast<std::uint64_t>(cid) << 32) ^
                    static_cast<std::uint64_t>(dayNumber)))
  {
  }
  // Needs high >= low, since high - low + 1 is the divisor. Between(1, 59) takes the remainder by
  // 59, 0 to 58, and adds 1. Each call advances the state once, whatever the range.
  int Between(int low, int high) // inclusive
  {
    m_state = Mix(m_state);
    return low + static_cast<int>(m_state % static_cast<std::uint64_t>(high - low + 1));
  }

private:
  std::uint64_t m_state;
};

// MakeDay picks by index, so reordering or resizing this list changes the titles of a seed's guide
// but not its programme times.
const std::vector<const char*>& Titles()
{
  static const std::vector<const char*> titles = {"News",
                                                  "Weather",
                                                  "Morning Show",
                                                  "Live Football",
                                                  "Documentary: Oceans",
                                                  "Le Journal de 20h",
                                                  "Ciné-club: À bout de souffle",
                                                  "Los Simpson",
                                                  "Новости",
                                                  "Вечерний Ургант",
                                                  "Ειδήσεις",
                                                  "Ταινία: Ζορμπάς",
                                                  "新闻联播",
                                                  "天気予報",
                                                  "نشرة الأخبار",
                                                  "Kinderstunde",
                                                  "Late Night Talk",
                                                  "Concert: Mozart",
                                                  "Formula 1 — Qualifying",
                                                  "Tagesschau",
                                                  "Quiz Time",
                                                  "Évasion",
                                                  "Cooking with Ünal",
                                                  "Film: Çiçek Abbas"};
  return titles;
}

// Minute of the day (1..59) at which a date's first programme starts; the previous date's last
// programme runs until then, so every date's guide crosses midnight into the next.
int FirstMinute(std::uint64_t seed, int cid, std::int64_t dayNumber)
{
  // The altered seed gives this draw its own stream, apart from the one in MakeDay. It depends on
  // nothing else, so one date's end and the next date's start come out equal.
  return Dice(seed ^ 0x5EEDull, cid, dayNumber).Between(1, 59);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
  // Plain division rounds towards zero, which would put instants just before 1970 on the wrong
  // day: -1 / 86400 is 0, and the correction makes it -1.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

bool InCatalogue(int cid)
{
  for (const Group& group : BuiltInCatalogue())
    for (const Channel& channel : group.channels)
      if (channel.id == cid)
        return true;
  return false;
}

std::vector<Programme> MakeDay(int cid, std::int64_t dayNumber, std::uint64_t seed)
{
  Dice dice(seed, cid, dayNumber);
  const std::int64_t midnight = dayNumber * kDay;
  // Counted from this date's midnight, so it lies between 1441 and 1499: the next date's first
  // start, 1 to 59 minutes into that day.
  const int end = kMinutesPerDay + FirstMinute(seed, cid, dayNumber + 1);
  std::vector<Programme> day;
  int minute = FirstMinute(seed, cid, dayNumber);
  while (minute < end)
  {
    const int remaining = end - minute;
    // Each programme lasts 5 to 180 minutes and starts before midnight; the last one fills up to
    // the next date's first start.
    int length = remaining;
    // The upper bound keeps at least 5 minutes for the last programme and the next start at 23:59
    // or earlier. With minute 1300 and end 1490 it is min(180, 185, 139) = 139, so the next start
    // is at most 1439. With more than 180 minutes left the bound can't fall below 5.
    if (remaining > 180)
      length = dice.Between(5, std::min({180, remaining - 5, kMinutesPerDay - 1 - minute}));
    const auto& titles = Titles();
    const char* title = titles[static_cast<std::size_t>(dice.Between(0, int(titles.size()) - 1))];
    day.push_back({title, midnight + minute * 60, midnight + (minute + length) * 60});
    minute += length;
  }
  return day;
}

} // namespace

std::vector<Programme> BuiltInGuideDay(int cid, std::time_t instant, std::time_t anchor,
                                       std::uint64_t seed)
{
  if (!InCatalogue(cid))
    return {};
  return GeneratedGuideDay(cid, instant, anchor, seed);
}

std::vector<Programme> GeneratedGuideDay(int cid, std::time_t instant, std::time_t anchor,
                                         std::uint64_t seed)
{
  // Whole UTC days since 1970. The dates served run from the anchor's yesterday to six days ahead,
  // eight in all; others give an empty list.
  const std::int64_t day = FloorDiv(instant, kDay);
  const std::int64_t today = FloorDiv(anchor, kDay);
  if (day < today - 1 || day > today + 6)
    return {};
  // One channel has no guide for the anchor's tomorrow, so callers meet an empty day inside the
  // served range.
  if (cid == kMissingDayChannel && day == today + 1)
    return {};
  return MakeDay(cid, day, seed);
}

std::string GuideJson(const std::vector<Programme>& programmes)
{
  Json::Value root(Json::objectValue);
  // Set to an array before the loop, so an empty day still yields {"epg":[]} and not a missing or
  // null member.
  Json::Value& list = root["epg"] = Json::Value(Json::arrayValue);
  for (const Programme& programme : programmes)
  {
    Json::Value item(Json::objectValue);
    item["progname"] = programme.title;
    item["ut_start"] = Json::Int64(programme.start);
    item["ut_end"] = Json::Int64(programme.end);
    list.append(item);
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, root);
}

std::string DayParam(std::time_t instant)
{
  std::tm utc{};
  gmtime_r(&instant, &utc);
  // Holds the six digits and the terminator. 1394006400 becomes "050314".
  char text[10];
  std::strftime(text, sizeof text, "%d%m%y", &utc);
  return text;
}

bool ParseDayParam(const std::string& text, std::int64_t& midnight)
{
  // Checking for exactly six digits first means the std::stoi calls below can't throw.
  if (text.size() != 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int d = std::stoi(text.substr(0, 2));
  const int m = std::stoi(text.substr(2, 2));
  const int y = 2000 + std::stoi(text.substr(4, 2));
  if (m < 1 || m > 12 || d < 1 || d > 31)
    return false;
  // Days from the civil date, counted in 400-year eras starting in March.
  const int yy = y - (m <= 2 ? 1 : 0);
  const int era = yy / 400;
  const int yearOfEra = yy - era * 400;
  // March is month 0, so a leap day falls at the end of the counted year. For "050314": year 2014,
  // era 5, year of era 14, day of year 4 and day of era 5117, giving day 16134 and midnight
  // 1393977600.
  const int dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  midnight = (std::int64_t(era) * 146097 + dayOfEra - 719468) * kDay;
  // The day check above lets up to 31 through for each month; "310214" comes back as "030314" and
  // fails here. By then midnight has been written, so use it only when the result is true.
  return DayParam(static_cast<std::time_t>(midnight)) == text; // rejects 31 February
}

} // namespace tavro_fake
