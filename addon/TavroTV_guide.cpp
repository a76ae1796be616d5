// The programme guide: one "epg" request per UTC date, each day's list cut to the window.
#include <ctime>
#include <iterator>
#include <vector>

#include "TavroTV.h"
#include "tavro_answers.h"

#include <json/value.h>

namespace
{
constexpr long long kSecondsPerDay = 86400;

// The UTC date of the instant as ddmmyy; empty when the C library cannot date it.
std::string ServiceDate(long instant)
{
  const time_t time = static_cast<time_t>(instant);
  struct tm date;
  if (gmtime_r(&time, &date) == nullptr)
    return std::string();
  char text[10];
  if (strftime(text, sizeof(text), "%d%m%y", &date) == 0)
    return std::string();
  return text;
}

// Index of the first entry after which the test holds; the list's length if none.
template <typename Test> size_t FirstPosition(const EpgEntryList& day, Test test)
{
  size_t index = 0;
  while (index < day.size() && !test(day[index]))
    ++index;
  return index;
}
} // namespace

EpgEntryList TavroTV::GetEpg(int channelId, long day)
{
  const std::string date = ServiceDate(day);
  if (date.empty())
    return EpgEntryList(); // a day that cannot be dated has no guide
  const ParamList params{{"cid", std::to_string(channelId)}, {"day", date}};
  Json::Value root;
  if (!CallApiFunction("epg", params, root))
    return EpgEntryList();
  return tavro::ReadEpgDay(root);
}

EpgEntryList TavroTV::GetEpg(int channelId, long start, long end)
{
  // Each day's piece is kept as read and the pieces joined once at the end: the window is then
  // one allocation of its exact length, not a list grown again and again across the days.
  std::vector<EpgEntryList> days;
  size_t total = 0;
  // The day instant runs in 64 bits: near 2038 a 32-bit long would overflow and never end.
  // Below the window's end, it always fits a long again.
  for (long long instant = start; instant < end; instant += kSecondsPerDay)
  {
    EpgEntryList day = GetEpg(channelId, static_cast<long>(instant));
    if (day.empty())
      break;
    // The cut is by position, as the service lists a day in time order.
    const size_t first =
        FirstPosition(day, [&](const TavroEpgEntry& e) { return e.StartTime > start; });
    const size_t last = FirstPosition(day, [&](const TavroEpgEntry& e) { return e.EndTime > end; });
    if (first >= last)
      continue;
    day.erase(day.begin() + static_cast<std::ptrdiff_t>(last), day.end());
    day.erase(day.begin(), day.begin() + static_cast<std::ptrdiff_t>(first));
    total += day.size();
    days.push_back(std::move(day));
  }
  EpgEntryList window;
  window.reserve(total);
  for (EpgEntryList& day : days)
    window.insert(window.end(), std::make_move_iterator(day.begin()),
                  std::make_move_iterator(day.end()));
  return window;
}
