// The catalogue as the Kodi front end reads it, from the client's list and its group index.
#include "catalogue_views.h"

#include <unordered_set>

#include "group_members.h"

namespace tavro_kodi
{
std::vector<ChannelView> ChannelsOf(const ChannelList& channels, bool radio)
{
  std::vector<ChannelView> views;
  std::unordered_set<int> seen;
  // The kind is tested before the id is recorded, so an id listed under both kinds still shows up
  // in each kind's list. TV ids 7, 9, 7 give positions 0 and 1, numbered 1 and 2; the repeat takes
  // no number.
  for (size_t position = 0; position < channels.size(); ++position)
    if (channels[position].IsRadio == radio && seen.insert(channels[position].Id).second)
      views.push_back(ChannelView{position, static_cast<unsigned int>(views.size() + 1)});
  return views;
}

std::vector<GroupView> GroupsOf(const ChannelList& channels)
{
  std::vector<GroupView> groups;
  for (const std::string& name : channels.GroupNames())
  {
    GroupView view{name};
    // A group with members of both kinds gets both flags, and one without members keeps both
    // false.
    for (const size_t position : channels.MemberPositions(name))
      (channels[position].IsRadio ? view.hasRadio : view.hasTv) = true;
    groups.push_back(std::move(view));
  }
  return groups;
}

std::vector<MemberView> MembersOf(const ChannelList& channels, std::string_view askedName,
                                  bool radio, size_t fieldSize)
{
  std::vector<MemberView> members;
  // Numbers count only the members kept: for radio, TV, TV, a call for TV numbers the last two 1
  // and 2.
  for (const size_t position : tavro_frontend::MembersByCutName(channels, askedName, fieldSize))
    if (channels[position].IsRadio == radio)
      members.push_back(
          MemberView{channels[position].Id, static_cast<unsigned int>(members.size() + 1)});
  return members;
}
} // namespace tavro_kodi
