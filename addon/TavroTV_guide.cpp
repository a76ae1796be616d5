// The programme guide: one "epg" request per UTC date of the window, each cut to the window.
#include <ctime>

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
  EpgEntryList window;
  if (end <= start)
    return window;
  // Every date from the start's through that of the window's last second: a window ending at
  // midnight needs nothing of the next date. Days run in 64 bits, as a 32-bit long overflows
  // near 2038. The first date is asked for by the start itself and each later one by its
  // midnight, so every instant lies within the window and fits a long again.
  const long long first = DayOf(start);
  const long long last = DayOf(static_cast<long long>(end) - 1);
  for (long long day = first; day <= last; ++day)
  {
    const long instant = day == first ? start : static_cast<long>(day * kSecondsPerDay);
    const EpgEntryList programmes = GetEpg(channelId, instant);
    if (programmes.empty())
      break;
    for (const TavroEpgEntry& entry : programmes)
      if (Overlaps(entry, start, end))
        window.push_back(entry);
  }
  return window;
}
