// The programme guide: one "epg" request per UTC date of the window, all at once, each cut to the
// window, and then the date before when the programme on air at the start may have begun on it.
// The dates are joined in date order. From today on, the first date without programmes ends the
// window; a date gone by without any does not.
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
  return std::move(GetEpgDays(channelId, {day}).front());
}

std::vector<tavro::Outcome<EpgEntryList>> TavroTV::GetEpgDays(int channelId,
                                                              const std::vector<long>& days)
{
  // A day that cannot be dated has no guide, and asks for nothing.
  std::vector<tavro::Outcome<EpgEntryList>> guides(days.size());
  std::vector<ParamList> params;
  std::vector<size_t> asked;
  for (size_t index = 0; index < days.size(); ++index)
  {
    const std::string date = ServiceDate(days[index]);
    if (date.empty())
      continue;
    params.push_back({{"cid", std::to_string(channelId)}, {"day", date}});
    asked.push_back(index);
  }
  CallApiEach(tavro::api::kEpg, params,
              [&](size_t index, Answer& answer)
              {
                tavro::Outcome<EpgEntryList>& guide = guides[asked[index]];
                guide.failure = answer.failure;
                if (!answer.parsed)
                  return;
                // A body is read whatever its status: the reason stands only for a date that
                // gave nothing.
                guide.value = tavro::ReadEpgDay(answer.root);
                if (!guide.value.empty())
                  guide.failure = tavro::Failure::None;
              });
  return guides;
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

namespace
{
// What the window's dates gave, in date order, joined as the window's programmes.
class WindowJoin
{
public:
  WindowJoin(long start, long end) : m_start(start), m_end(end) {}

  // The date before gives only what is still on air; it never ends the window.
  void AddDateBefore(tavro::Outcome<EpgEntryList>& date)
  {
    m_failure = date.failure;
    Keep(date.value);
  }
  // False once the window ends: at the first date that failed, or, from today on, that has no
  // programmes. A date before today without any ends nothing.
  bool AddDate(tavro::Outcome<EpgEntryList>& date, bool beforeToday)
  {
    const bool answered = date.failure == tavro::Failure::None;
    if (m_failure == tavro::Failure::None)
      m_failure = date.failure;
    if (!answered || (date.value.empty() && !beforeToday))
      return false;
    Keep(date.value);
    return true;
  }
  // Each date's programmes are kept as read and joined once at the end: the window is then one
  // allocation of its exact length, not a list grown again and again across the dates.
  tavro::Outcome<EpgEntryList> Window()
  {
    EpgEntryList window;
    window.reserve(m_total);
    for (EpgEntryList& programmes : m_days)
      window.insert(window.end(), std::make_move_iterator(programmes.begin()),
                    std::make_move_iterator(programmes.end()));
    return {std::move(window), m_failure};
  }

private:
  void Keep(EpgEntryList& programmes)
  {
    KeepOverlapping(programmes, m_start, m_end);
    m_total += programmes.size();
    m_days.push_back(std::move(programmes));
  }

  const long m_start, m_end;
  std::vector<EpgEntryList> m_days;
  size_t m_total = 0;
  tavro::Failure m_failure = tavro::Failure::None;
};
} // namespace

tavro::Outcome<EpgEntryList> TavroTV::GetEpg(int channelId, long start, long end, long long now)
{
  if (end <= start)
    return {EpgEntryList()};
  // A service may keep no guide of the dates gone by: a date before today that has none says
  // nothing of the dates after it, nor of the one before it.
  const long long today = DayOf(now);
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
  // Every date at once; what the first gave tells whether the date before is needed too.
  std::vector<long> instants;
  for (long long day = first; day <= last; ++day)
    instants.push_back(day == startDay ? start : static_cast<long>(day * kSecondsPerDay));
  std::vector<tavro::Outcome<EpgEntryList>> dates = GetEpgDays(channelId, instants);
  WindowJoin join(start, end);
  const long long before = (startDay - 1) * kSecondsPerDay;
  const tavro::Outcome<EpgEntryList>& startDate = dates.front();
  if (first == startDay && startDate.failure == tavro::Failure::None &&
      !(startDay < today && startDate.value.empty()) &&
      MayBeginTheDateBefore(startDate.value, start) && before >= std::numeric_limits<long>::min())
  {
    tavro::Outcome<EpgEntryList> dateBefore = GetEpg(channelId, static_cast<long>(before));
    join.AddDateBefore(dateBefore);
  }
  for (size_t index = 0; index < dates.size(); ++index)
    if (!join.AddDate(dates[index], first + static_cast<long long>(index) < today))
      break;
  return join.Window();
}
