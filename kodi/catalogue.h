// The catalogue's groups as the Kodi front end hands them over: which of Kodi's two lists each
// belongs in, and the members that Kodi asks for by name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "channel_list.h"

namespace tavro_kodi
{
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

// The groups in byte order of their names.
std::vector<GroupView> GroupsOf(const ChannelList& channels);

// The channels, in list order, of every group whose name cut to nameLimit bytes is groupName:
// Kodi asks by the name as its record kept it.
std::vector<MemberView> MembersOf(const ChannelList& channels, std::string_view groupName,
                                  size_t nameLimit);
} // namespace tavro_kodi
