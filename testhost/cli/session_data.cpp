// What a session collected from the add-on, and the times as its report shows them.
#include "session_data.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace pvrhost_cli
{
namespace
{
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
} // namespace

const pvrhost::ChannelRecord* SessionData::Channel(unsigned uniqueId) const
{
  for (const auto* list : {&tvChannels, &radioChannels})
    for (const pvrhost::ChannelRecord& channel : *list)
      if (channel.uniqueId == uniqueId)
        return &channel;
  return nullptr;
}

long long SessionData::GuideReach() const
{
  long long reach = guideStart;
  for (const GuideRow& row : guide)
    for (const pvrhost::EpgRecord& programme : row.programmes)
      reach = std::max(reach, static_cast<long long>(programme.endTime));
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

std::string ZoneText(long long unixTime)
{
  const long long offset = LocalOffset(unixTime);
  const long long minutes = (offset < 0 ? -offset : offset) / 60;
  char utc[48];
  std::snprintf(utc, sizeof(utc), "UTC%c%02lld:%02lld", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  const std::string name = TimeText(unixTime, "%Z");
  // A zone without a name of its own shows its offset, "-03", as its name.
  const bool named = !name.empty() && name[0] != '+' && name[0] != '-' && name != "UTC" &&
                     name != "GMT" && name != std::to_string(unixTime);
  return !named ? (offset == 0 ? std::string("UTC") : utc) : name + " (" + utc + ")";
}
} // namespace pvrhost_cli
