// How a channel shows in a failed expectation.
#pragma once

#include <ostream>

#include "channel_list.h"

inline void PrintTo(const TavroChannel& channel, std::ostream* out)
{
  *out << '{' << channel.Id << ", \"" << channel.Name << "\", \"" << channel.IconPath << "\", "
       << (channel.IsRadio ? "radio" : "tv") << ", \"" << channel.GroupName << "\"}";
}
