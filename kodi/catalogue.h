// The catalogue as the Kodi front end reads it: the one place that knows the shape of the
// service client's channel list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "TavroTV.h"

namespace tavro_kodi
{
// One channel of the catalogue, valid while the client lives.
struct ChannelView
{
  int id = 0;
  std::string_view name;
  std::string_view iconPath;
  bool isRadio = false;
};

// A group, and which of Kodi's two lists it belongs in.
struct GroupView
{
  std::string name;
  bool hasTv = false;
  bool hasRadio = false;
};

struct MemberView
{
  int id = 0;
  bool isRadio = false;
};

// Every channel in the order of the service's answer; a channel listed in two groups comes
// twice.
template <typename Visit> void ForEachChannel(TavroTV& client, Visit visit)
{
  for (const TavroChannel& channel : client.GetChannelList())
    visit(ChannelView{channel.Id, channel.Name, channel.IconPath, channel.IsRadio});
}

// The groups in byte order of their names.
std::vector<GroupView> GroupsOf(TavroTV& client);

// The channels, in list order, of every group whose name cut to nameLimit bytes is groupName:
// Kodi asks by the name as its record kept it.
std::vector<MemberView> MembersOf(TavroTV& client, std::string_view groupName, size_t nameLimit);

// The address of a channel's icon: none without a path, an absolute http or https address as it
// is, else the service's site address in front.
std::string IconAddress(std::string_view iconPath);
} // namespace tavro_kodi
