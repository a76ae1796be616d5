// Channels as plain values that own their texts, to state what a channel list should hold.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "channel_list.h"

struct ChannelValue
{
  int id = 0;
  std::string name;
  std::string iconPath;
  bool isRadio = true;
  std::string group;

  bool operator==(const ChannelValue& other) const
  {
    return id == other.id && name == other.name && iconPath == other.iconPath &&
           isRadio == other.isRadio && group == other.group;
  }
};

std::ostream& operator<<(std::ostream& out, const ChannelValue& channel);

ChannelValue ValueOf(const TavroChannel& channel);
// Every channel of the list, in list order.
std::vector<ChannelValue> ValuesOf(const ChannelList& list);
