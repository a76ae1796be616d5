// The channel catalogue's list and the positions of each group's channels.
#include "channel_list.h"

ChannelList::ChannelList(std::vector<TavroChannel> channels) : m_channels(std::move(channels))
{
  std::vector<std::size_t>* members = nullptr;
  for (std::size_t position = 0; position < m_channels.size(); ++position)
  {
    // A group's channels come together in the answer: its entry is found once for each run.
    const std::string& group = m_channels[position].GroupName;
    if (members == nullptr || group != m_channels[position - 1].GroupName)
      members = &m_members[group];
    members->push_back(position);
  }
}

GroupList ChannelList::GroupNames() const
{
  GroupList names;
  for (const auto& group : m_members)
    names.emplace_hint(names.end(), group.first);
  return names;
}

const std::vector<std::size_t>& ChannelList::MemberPositions(std::string_view groupName) const
{
  static const std::vector<std::size_t> none;
  const auto found = m_members.find(groupName);
  return found == m_members.end() ? none : found->second;
}
