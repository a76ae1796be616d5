// The catalogue as the Kodi front end reads it, from the client's list and its group index.
#include "catalogue.h"

namespace tavro_kodi
{
std::vector<GroupView> GroupsOf(const ChannelList& channels)
{
  std::vector<GroupView> groups;
  for (const std::string& name : channels.GroupNames())
  {
    GroupView view{name};
    // A group with members of both kinds sets both flags.
    for (const size_t position : channels.MemberPositions(name))
      (channels[position].IsRadio ? view.hasRadio : view.hasTv) = true;
    groups.push_back(std::move(view));
  }
  return groups;
}

// Kodi copies a group's name into its record byte for byte, cut at nameLimit bytes, and asks
// by the name as its record kept it: the members of a long name are those of every group whose
// name begins alike.
std::vector<MemberView> MembersOf(const ChannelList& channels, std::string_view groupName,
                                  size_t nameLimit)
{
  std::vector<MemberView> members;
  if (groupName.size() < nameLimit)
  {
    for (const size_t position : channels.MemberPositions(groupName))
      members.push_back(MemberView{channels[position].Id, channels[position].IsRadio});
  }
  else
    for (const TavroChannel& channel : channels)
      if (std::string_view(channel.GroupName).substr(0, nameLimit) == groupName)
        members.push_back(MemberView{channel.Id, channel.IsRadio});
  return members;
}
} // namespace tavro_kodi
