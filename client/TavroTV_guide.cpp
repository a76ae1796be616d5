// The programme guide: one "epg" request per UTC date of the window, each cut to the window, and
// the date before when the programme on air at the start may have begun on it. From today on, the
// first date without programmes ends the window; a date gone by without any does not.
#include <algorithm>
#include <ctime>
#include <iterator>
#include <limits>
#include <vector>

#include "TavroTV.h"
#include "api_answer.h"
#include "api_names.h"
#include "tavro_answers.h"

#include <json/value.h>

namespace
{
constexpr long long kSecondsPerDay = 86400;
// The dates gone by that one window asks for at most (Kodi shows a week back at most).
constexpr long long kPastDatesAsked = 31;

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

// The day number of the instant, rounded down, so that instants before 1970 count too.
long long DayOf(long long instant)
{
  const long long day = instant / kSecondsPerDay;
  return instant % kSecondsPerDay < 0 ? day - 1 : day;
}

// A programme belongs to the window when any second of it lies inside: one on air at either
// edge is wanted, one that only touches an edge is not.
bool Overlaps(const TavroEpgEntry& entry, long start, long end)
{
  return entry.EndTime > start && entry.StartTime < end;
}
} // namespace

tavro::Outcome<EpgEntryList> TavroTV::GetEpg(int channelId, long day)
{
  const std::string date = ServiceDate(day);
  if (date.empty())
    return {EpgEntryList()}; // a day that cannot be dated has no guide
  const ParamList params{{"cid", std::to_string(channelId)}, {"day", date}};
  const Answer answer = CallApi(tavro::api::kEpg, params);
  if (!answer.parsed)
    return {EpgEntryList(), answer.failure};
  // A body is read whatever its status: the reason stands only for a date that gave nothing.
  EpgEntryList programmes = tavro::ReadEpgDay(answer.root);
  const tavro::Failure failure = programmes.empty() ? answer.failure : tavro::Failure::None;
  return {std::move(programmes), failure};
}

namespace
{
// The service lists a programme under the date it starts on, so the one on air at the window's
// start may stand under the date before: when the start's date has no programme that begins at
// or before the start, or no programme at all.
bool MayBeginTheDateBefore(const EpgEntryList& programmes, long start)
{
  return std::none_of(programmes.begin(), programmes.end(),
                      [&](const TavroEpgEntry& entry) { return entry.StartTime <= start; });
}

void KeepOverlapping(EpgEntryList& programmes, long start, long end)
{
  programmes.erase(std::remove_if(programmes.begin(), programmes.end(),
                                  [&](const TavroEpgEntry& entry)
                                  { return !Overlaps(entry, start, end); }),
                   programmes.end());
}
} // namespace

tavro::Outcome<EpgEntryList> TavroTV::GetEpg(int channelId, long start, long end)
{
  return GetEpg(channelId, start, end, static_cast<long long>(std::time(nullptr)));
}

tavro::Outcome<EpgEntryList> TavroTV::GetEpg(int channelId, long start, long end, long long now)
{
  if (end <= start)
    return {EpgEntryList()};
  // A service may keep no guide of the dates gone by: a date before today that has none says
  // nothing of the dates after it, nor of the one before it.
  const long long today = DayOf(now);
  // Each date's programmes are kept as read and joined once at the end: the window is then one
  // allocation of its exact length, not a list grown again and again across the dates.
  std::vector<EpgEntryList> days;
  size_t total = 0;
  tavro::Failure failure = tavro::Failure::None;
  // Every date from the start's through that of the window's last second: a window ending at
  // midnight needs nothing of the next date. Days run in 64 bits, as a 32-bit long overflows
  // near 2038. The first date is asked for by the start itself and each later one by its
  // midnight, so every instant lies within the window and fits a long again.
  const long long startDay = DayOf(start);
  const long long last = DayOf(static_cast<long long>(end) - 1);
  // Since a date gone by without a guide ends nothing, a window that reaches far back would ask
  // for every date of it: the dates asked before today, or before the window's end, are the
  // last kPastDatesAsked of them, more than any service keeps or a media center shows.
  const long long first = std::max(startDay, std::min(today, last + 1) - kPastDatesAsked);
  for (long long day = first; day <= last; ++day)
  {
    const long instant = day == startDay ? start : static_cast<long>(day * kSecondsPerDay);
    tavro::Outcome<EpgEntryList> programmes = GetEpg(channelId, instant);
    const bool answered = programmes.failure == tavro::Failure::None;
    const bool noPastGuide = day < today && programmes.value.empty();
    if (day == startDay && answered && !noPastGuide &&
        MayBeginTheDateBefore(programmes.value, start))
    {
      // The date before gives only what is still on air; it never ends the window.
      const long long before = (startDay - 1) * kSecondsPerDay;
      if (before >= std::numeric_limits<long>::min())
      {
        tavro::Outcome<EpgEntryList> dateBefore = GetEpg(channelId, static_cast<long>(before));
        failure = dateBefore.failure;
        EpgEntryList& earlier = dateBefore.value;
        KeepOverlapping(earlier, start, end);
        total += earlier.size();
        days.push_back(std::move(earlier));
      }
    }
    if (failure == tavro::Failure::None)
      failure = programmes.failure;
    if (!answered || (programmes.value.empty() && !noPastGuide))
      break;
    KeepOverlapping(programmes.value, start, end);
    total += programmes.value.size();
    days.push_back(std::move(programmes.value));
  }
  EpgEntryList window;
  window.reserve(total);
  for (EpgEntryList& programmes : days)
    window.insert(window.end(), std::make_move_iterator(programmes.begin()),
                  std::make_move_iterator(programmes.end()));
  return {std::move(window), failure};
}
