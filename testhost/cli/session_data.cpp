// What a session collected from the add-on, and the times as its report shows them.
#include "session_data.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace pvrhost_cli
{
namespace
{
// Formats a time in the local zone. If localtime_r fails or strftime writes nothing (an empty
// result, or more than 63 characters), the answer is the plain number of seconds; OwnZoneName
// compares against that number to recognise the fallback, so the two must stay in step.
std::string TimeText(long long unixTime, const char* format)
{
  const time_t time = static_cast<time_t>(unixTime);
  struct tm local;
  char text[64];
  if (localtime_r(&time, &local) == nullptr ||
      std::strftime(text, sizeof(text), format, &local) == 0)
    return std::to_string(unixTime);
  return text;
}

// Takes the sign apart from the magnitude so that hours and minutes both print without one: -12600
// seconds gives 210 minutes, hence "UTC-03:30". Seconds beyond the whole minute are dropped.
std::string OffsetText(long long offset)
{
  const long long minutes = (offset < 0 ? -offset : offset) / 60;
  char utc[48];
  std::snprintf(utc, sizeof(utc), "UTC%c%02lld:%02lld", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return utc;
}

// The zone's own name at that time, or "" for a zone that has none: one that shows its offset,
// "-03", as its name.
std::string OwnZoneName(long long unixTime)
{
  const std::string name = TimeText(unixTime, "%Z");
  const bool named = !name.empty() && name[0] != '+' && name[0] != '-' && name != "UTC" &&
                     name != "GMT" && name != std::to_string(unixTime);
  return named ? name : "";
}

// Compares just the two ends, so a zone that changes and changes back in between reads as one.
std::string FirstThenLast(const std::string& first, const std::string& last, const char* between)
{
  return first == last ? first : first + between + last;
}
} // namespace

const pvrhost::ChannelRecord* SessionData::Channel(unsigned uniqueId) const
{
  // A channel listed more than once yields its first listing, TV before radio. The pointer leads
  // into this object's own vectors, so changing those lists can invalidate it.
  for (const auto* list : {&tvChannels, &radioChannels})
    for (const pvrhost::ChannelRecord& channel : *list)
      if (channel.uniqueId == uniqueId)
        return &channel;
  return nullptr;
}

long long SessionData::GuideReach() const
{
  // Starting from guideStart gives a guide without programmes a reach of guideStart; GuideSummary
  // checks for that case and uses guideEnd instead.
  long long reach = guideStart;
  for (const GuideRow& row : guide)
    for (const pvrhost::EpgRecord& programme : row.programmes)
      reach = std::max(reach, static_cast<long long>(programme.endTime));
  // A last programme that runs past the span must not stretch it, so the reach is capped.
  return std::min(reach, guideEnd);
}

std::string ClockText(long long unixTime)
{
  return TimeText(unixTime, "%H:%M");
}

std::string DateTimeText(long long unixTime)
{
  return TimeText(unixTime, "%a %e %b %H:%M");
}

std::string DateText(long long unixTime)
{
  return TimeText(unixTime, "%a %e %b");
}

long long LocalOffset(long long unixTime)
{
  const time_t time = static_cast<time_t>(unixTime);
  struct tm local;
  return localtime_r(&time, &local) != nullptr ? static_cast<long long>(local.tm_gmtoff) : 0;
}

std::string ZoneName(long long unixTime)
{
  const std::string name = OwnZoneName(unixTime);
  if (!name.empty())
    return name;
  const long long offset = LocalOffset(unixTime);
  // OwnZoneName gives no name for "GMT" or "UTC", so both end here as "UTC" when the offset is
  // zero.
  return offset == 0 ? std::string("UTC") : OffsetText(offset);
}

std::string ZoneText(long long unixTime)
{
  // The offset goes in brackets only after a real name; otherwise ZoneName is already the offset
  // and would appear twice.
  const bool named = !OwnZoneName(unixTime).empty();
  return ZoneName(unixTime) + (named ? " (" + OffsetText(LocalOffset(unixTime)) + ")" : "");
}

std::string ZonesText(long long from, long long to)
{
  return FirstThenLast(ZoneText(from), ZoneText(to), ", then ");
}

std::string ZoneNames(long long from, long long to)
{
  return FirstThenLast(ZoneName(from), ZoneName(to), "/");
}
} // namespace pvrhost_cli
