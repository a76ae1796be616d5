// Channels as plain values: copied out of a list, and shown in a failed expectation.
#include "channel_values.h"

std::ostream& operator<<(std::ostream& out, const ChannelValue& channel)
{
  return out << '{' << channel.id << ", \"" << channel.name << "\", \"" << channel.iconPath
             << "\", " << (channel.isRadio ? "radio" : "tv") << ", \"" << channel.group << "\"}";
}

ChannelValue ValueOf(const TavroChannel& channel)
{
  return ChannelValue{channel.Id, std::string(channel.Name), std::string(channel.IconPath),
                      channel.IsRadio, std::string(channel.GroupName)};
}

std::vector<ChannelValue> ValuesOf(const ChannelList& list)
{
  std::vector<ChannelValue> values;
  for (const TavroChannel& channel : list)
    values.push_back(ValueOf(channel));
  return values;
}
