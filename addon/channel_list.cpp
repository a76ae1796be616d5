// The channel catalogue's list: views into its one text block, and how the block is gathered.
#include "channel_list.h"

#include <algorithm>
#include <limits>

namespace
{
// Offsets, sizes and positions are 32-bit.
constexpr std::size_t kMaxTextBytes = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMaxChannels = std::numeric_limits<std::int32_t>::max();

std::uint32_t HashOf(std::string_view name)
{
  std::uint32_t hash = 2166136261u;
  for (const char byte : name)
    hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
  return hash;
}
} // namespace

std::string_view ChannelList::Text(Span span) const
{
  return std::string_view(m_text->data() + span.start, span.size);
}

TavroChannel ChannelList::operator[](std::size_t position) const&
{
  const Entry& entry = m_entries[position];
  return TavroChannel{entry.id, Text(entry.name), Text(entry.iconPath), entry.isRadio,
                      GroupName(entry.group)};
}

std::string_view ChannelList::GroupName(std::size_t group) const&
{
  return Text(m_groups[group].name);
}

ChannelList::Positions ChannelList::MemberPositionsOf(std::size_t group) const&
{
  const std::uint32_t* const first = m_members.data() + m_groups[group].firstMember;
  return Positions{first, first + m_groups[group].memberCount};
}

ChannelList::Positions ChannelList::MemberPositions(std::string_view groupName) const&
{
  if (m_groupSlots.empty())
    return Positions();
  const std::size_t mask = m_groupSlots.size() - 1;
  for (std::size_t slot = HashOf(groupName) & mask; m_groupSlots[slot] != 0;
       slot = (slot + 1) & mask)
    if (GroupName(m_groupSlots[slot] - 1) == groupName)
      return MemberPositionsOf(m_groupSlots[slot] - 1);
  return Positions();
}

void ChannelList::IndexGroups()
{
  std::size_t slots = 2;
  while (slots < 2 * m_groups.size())
    slots *= 2;
  m_groupSlots.assign(slots, 0);
  for (std::size_t group = 0; group < m_groups.size(); ++group)
  {
    std::size_t slot = HashOf(GroupName(group)) & (slots - 1);
    while (m_groupSlots[slot] != 0)
      slot = (slot + 1) & (slots - 1);
    m_groupSlots[slot] = static_cast<std::uint32_t>(group + 1);
  }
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
  auto found = m_groupsSeen.end();
  std::size_t newBytes = 0;
  if (!m_groupEntered)
  {
    found = m_groupsSeen.find(m_nextGroup);
    newBytes = found == m_groupsSeen.end() ? m_nextGroup.size() : 0;
  }
  if (m_text.size() + m_groupBytes + newBytes + channelBytes > kMaxTextBytes ||
      m_entries.size() >= kMaxChannels)
    return false;
  if (m_groupEntered)
    return true;
  if (found != m_groupsSeen.end())
    m_group = found->second;
  else
  {
    m_group = static_cast<std::uint32_t>(m_groupsSeen.size());
    m_groupsSeen.emplace(m_nextGroup, m_group);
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
  entry.name =
      Span{static_cast<std::uint32_t>(m_text.size()), static_cast<std::uint32_t>(name.size())};
  m_text.append(name);
  entry.iconPath =
      Span{static_cast<std::uint32_t>(m_text.size()), static_cast<std::uint32_t>(iconPath.size())};
  m_text.append(iconPath);
  entry.group = m_group;
  entry.isRadio = isRadio;
  m_entries.push_back(entry);
  return true;
}

// The group names follow the channels' texts, in byte order. Gives each group's index in that
// order, by its index in the order first seen.
std::vector<std::uint32_t> ChannelList::Builder::AppendGroupNames(ChannelList& list)
{
  std::vector<const std::pair<const std::string, std::uint32_t>*> byName;
  byName.reserve(m_groupsSeen.size());
  for (const auto& group : m_groupsSeen)
    byName.push_back(&group);
  std::sort(byName.begin(), byName.end(),
            [](const auto* left, const auto* right) { return left->first < right->first; });
  std::vector<std::uint32_t> sortedIndex(m_groupsSeen.size());
  list.m_groups.resize(m_groupsSeen.size());
  for (std::size_t sorted = 0; sorted < byName.size(); ++sorted)
  {
    sortedIndex[byName[sorted]->second] = static_cast<std::uint32_t>(sorted);
    list.m_groups[sorted].name = Span{static_cast<std::uint32_t>(m_text.size()),
                                      static_cast<std::uint32_t>(byName[sorted]->first.size())};
    m_text.append(byName[sorted]->first);
  }
  return sortedIndex;
}

// Members by counting: the sizes give each group's first member, and one pass in list order
// fills them in, so every group's positions stay in list order.
void ChannelList::Builder::CountMembers(ChannelList& list, const std::vector<std::uint32_t>& sorted)
{
  for (Entry& entry : m_entries)
  {
    entry.group = sorted[entry.group];
    ++list.m_groups[entry.group].memberCount;
  }
  std::uint32_t first = 0;
  for (Group& group : list.m_groups)
  {
    group.firstMember = first;
    first += group.memberCount;
  }
  std::vector<std::uint32_t> filled(list.m_groups.size(), 0);
  list.m_members.resize(m_entries.size());
  for (std::size_t position = 0; position < m_entries.size(); ++position)
  {
    const std::uint32_t group = m_entries[position].group;
    list.m_members[list.m_groups[group].firstMember + filled[group]++] =
        static_cast<std::uint32_t>(position);
  }
}

ChannelList ChannelList::Builder::Build()
{
  ChannelList list;
  if (m_entries.empty())
    return list;
  CountMembers(list, AppendGroupNames(list));
  m_text.shrink_to_fit();    // grown by doubling: the list keeps an exact block
  m_entries.shrink_to_fit(); // reserved also for elements that were no channel
  list.m_text = std::make_unique<const std::string>(std::move(m_text));
  list.m_entries = std::move(m_entries);
  list.IndexGroups();
  *this = Builder();
  return list;
}
