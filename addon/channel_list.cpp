// The channel catalogue's list: views into its one text block, and how the block is gathered.
#include "channel_list.h"

#include <algorithm>
#include <limits>

namespace
{
// Offsets and positions are 32-bit, and a group's index has 31 bits.
constexpr std::size_t kMaxTextBytes = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMaxChannels = std::numeric_limits<std::int32_t>::max();
} // namespace

ChannelList::ChannelList(std::initializer_list<TavroChannel> channels)
{
  Builder builder;
  builder.Reserve(channels.size());
  for (const TavroChannel& channel : channels)
  {
    builder.StartGroup(channel.GroupName);
    builder.AddChannel(channel.Id, channel.Name, channel.IconPath, channel.IsRadio);
  }
  *this = builder.Build();
}

std::string_view ChannelList::Text(std::uint32_t start, std::uint32_t end) const
{
  return std::string_view(m_text.data() + start, end - start);
}

TavroChannel ChannelList::operator[](std::size_t position) const
{
  const Entry& entry = m_entries[position];
  const std::uint32_t iconEnd =
      position + 1 < m_entries.size() ? m_entries[position + 1].name : m_channelTextEnd;
  return TavroChannel{entry.id, Text(entry.name, entry.icon), Text(entry.icon, iconEnd),
                      entry.isRadio != 0, GroupName(entry.group)};
}

bool ChannelList::operator==(const ChannelList& other) const
{
  return size() == other.size() && std::equal(begin(), end(), other.begin());
}

std::string_view ChannelList::GroupName(std::size_t group) const
{
  return Text(m_groupStart[group], m_groupStart[group + 1]);
}

ChannelList::Positions ChannelList::MembersOf(std::size_t group) const
{
  const std::uint32_t* const members = m_members.data();
  return Positions{members + m_memberStart[group], members + m_memberStart[group + 1]};
}

ChannelList::Positions ChannelList::Members(std::string_view groupName) const
{
  // The names are sorted, so the one wanted is found by halving.
  std::size_t low = 0, high = GroupCount();
  while (low < high)
  {
    const std::size_t middle = low + (high - low) / 2;
    if (GroupName(middle) < groupName)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == GroupCount() || GroupName(low) != groupName)
    return Positions();
  return MembersOf(low);
}

void ChannelList::Builder::StartGroup(std::string_view name)
{
  if (m_groupEntered && name == m_nextGroup)
    return;
  m_nextGroup.assign(name.data(), name.size());
  m_groupEntered = false;
}

// The group becomes one of the list's once it gets a channel.
bool ChannelList::Builder::EnterGroup(std::size_t channelBytes)
{
  auto found = m_groups.end();
  std::size_t newBytes = 0;
  if (!m_groupEntered)
  {
    found = m_groups.find(m_nextGroup);
    newBytes = found == m_groups.end() ? m_nextGroup.size() : 0;
  }
  if (m_text.size() + m_groupBytes + newBytes + channelBytes > kMaxTextBytes ||
      m_entries.size() >= kMaxChannels)
    return false;
  if (m_groupEntered)
    return true;
  if (found != m_groups.end())
    m_group = found->second;
  else
  {
    m_group = static_cast<std::uint32_t>(m_groups.size());
    m_groups.emplace(m_nextGroup, m_group);
    m_groupBytes += newBytes;
  }
  m_groupEntered = true;
  return true;
}

bool ChannelList::Builder::AddChannel(int id, std::string_view name, std::string_view iconPath,
                                      bool isRadio)
{
  if (!EnterGroup(name.size() + iconPath.size()))
    return false;
  Entry entry;
  entry.id = id;
  entry.name = static_cast<std::uint32_t>(m_text.size());
  m_text.append(name);
  entry.icon = static_cast<std::uint32_t>(m_text.size());
  m_text.append(iconPath);
  entry.group = m_group;
  entry.isRadio = isRadio ? 1 : 0;
  m_entries.push_back(entry);
  return true;
}

ChannelList ChannelList::Builder::Build()
{
  ChannelList list;
  if (m_entries.empty())
    return list;
  const std::size_t groups = m_groups.size();
  list.m_channelTextEnd = static_cast<std::uint32_t>(m_text.size());
  // The group names follow the channels' texts, in byte order, which the map already keeps.
  std::vector<std::uint32_t> sortedIndex(groups);
  list.m_groupStart.reserve(groups + 1);
  for (const auto& [name, firstSeen] : m_groups)
  {
    sortedIndex[firstSeen] = static_cast<std::uint32_t>(list.m_groupStart.size());
    list.m_groupStart.push_back(static_cast<std::uint32_t>(m_text.size()));
    m_text.append(name);
  }
  list.m_groupStart.push_back(static_cast<std::uint32_t>(m_text.size()));
  // Members by counting: the sizes give each group's first slot, and one pass in list order
  // fills the slots, so every group's positions stay in list order.
  list.m_memberStart.assign(groups + 1, 0);
  for (Entry& entry : m_entries)
  {
    entry.group = sortedIndex[entry.group];
    ++list.m_memberStart[entry.group + 1];
  }
  for (std::size_t group = 0; group < groups; ++group)
    list.m_memberStart[group + 1] += list.m_memberStart[group];
  std::vector<std::uint32_t> next(list.m_memberStart.begin(), list.m_memberStart.end() - 1);
  list.m_members.resize(m_entries.size());
  for (std::size_t position = 0; position < m_entries.size(); ++position)
    list.m_members[next[m_entries[position].group]++] = static_cast<std::uint32_t>(position);
  list.m_text = std::move(m_text);
  list.m_entries = std::move(m_entries);
  *this = Builder();
  return list;
}
