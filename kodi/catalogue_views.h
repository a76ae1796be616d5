// The catalogue as the Kodi front end hands it over: each channel once and numbered, the groups
// and which of Kodi's two lists each belongs in, and the members that Kodi asks for by name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "channel_list.h"

namespace tavro_kodi
{
// A channel's position in the list, and its number in Kodi.
struct ChannelView
{
  size_t position = 0;
  unsigned int number = 0;
};

// Each channel of the kind once, at its first appearance in the list, numbered from 1 in that
// order: Kodi's default "channel order from the backend" then keeps the service's order.
std::vector<ChannelView> ChannelsOf(const ChannelList& channels, bool radio);

// A group, and which of Kodi's two lists it belongs in.
struct GroupView
{
  std::string name;
  bool hasTv = false;
  bool hasRadio = false;
};

// The groups in byte order of their names.
std::vector<GroupView> GroupsOf(const ChannelList& channels);

struct MemberView
{
  int id = 0;
  unsigned int number = 0; // the position among the group's members of its kind, from 1
};

// The members of the kind, in list order, of the group that Kodi asks for by the name that its
// field of fieldSize bytes kept.
std::vector<MemberView> MembersOf(const ChannelList& channels, std::string_view askedName,
                                  bool radio, size_t fieldSize);
} // namespace tavro_kodi
