// The catalogue as the Kodi front end reads it, from the client's list and its group index.
#include "catalogue.h"

#include <algorithm>

#include "build_config.h"

namespace tavro_kodi
{
std::vector<GroupView> GroupsOf(TavroTV& client)
{
  const ChannelList& channels = client.GetChannelList();
  std::vector<GroupView> groups;
  groups.reserve(channels.GroupCount());
  for (size_t group = 0; group < channels.GroupCount(); ++group)
  {
    GroupView view{std::string(channels.GroupName(group))};
    for (std::uint32_t position : channels.MemberPositionsOf(group))
      (channels[position].IsRadio ? view.hasRadio : view.hasTv) = true;
    groups.push_back(std::move(view));
  }
  return groups;
}

std::vector<MemberView> MembersOf(TavroTV& client, std::string_view groupName, size_t nameLimit)
{
  const ChannelList& channels = client.GetChannelList();
  std::vector<std::uint32_t> positions;
  if (groupName.size() < nameLimit)
  {
    const ChannelList::Positions members = channels.MemberPositions(groupName);
    positions.assign(members.begin(), members.end());
  }
  else // a long name: every group whose name begins alike shares the cut
  {
    for (size_t group = 0; group < channels.GroupCount(); ++group)
      if (channels.GroupName(group).substr(0, nameLimit) == groupName)
      {
        const ChannelList::Positions members = channels.MemberPositionsOf(group);
        positions.insert(positions.end(), members.begin(), members.end());
      }
    std::sort(positions.begin(), positions.end());
  }
  std::vector<MemberView> members;
  members.reserve(positions.size());
  for (std::uint32_t position : positions)
    members.push_back(MemberView{channels[position].Id, channels[position].IsRadio});
  return members;
}

std::string IconAddress(std::string_view iconPath)
{
  if (iconPath.empty())
    return std::string();
  if (iconPath.rfind("http://", 0) == 0 || iconPath.rfind("https://", 0) == 0)
    return std::string(iconPath);
  return TAVRO_SITE_URL + std::string(iconPath);
}
} // namespace tavro_kodi
