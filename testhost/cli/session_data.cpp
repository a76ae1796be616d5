// What a session collected from the add-on, and the times as its report shows them.
#include "session_data.h"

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

std::string ClockText(long long unixTime)
{
  return TimeText(unixTime, "%H:%M");
}

std::string DateTimeText(long long unixTime)
{
  return TimeText(unixTime, "%a %e %b %H:%M");
}
} // namespace pvrhost_cli
