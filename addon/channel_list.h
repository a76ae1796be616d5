// The channel catalogue's values: one channel, the list of them, and the list's group names.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// One channel as the service lists it under one group.
struct TavroChannel
{
  int Id = 0;
  std::string Name;
  std::string IconPath; // as the service gives it; tavro::IconAddress makes it an address
  bool IsRadio = true;
  std::string GroupName;

  bool operator==(const TavroChannel& other) const
  {
    return Id == other.Id && Name == other.Name && IconPath == other.IconPath &&
           IsRadio == other.IsRadio && GroupName == other.GroupName;
  }
};

// Distinct group names in byte-wise order.
typedef std::set<std::string> GroupList;

// The channels in the order of the service's answer, never sorted or de-duplicated: a channel
// listed under several groups stands once for each. The positions of each group's channels are
// gathered once, with the list, so that asking the members of every group in turn costs about as
// much as listing every channel (the members row), not once more the whole list per group.
class ChannelList
{
public:
  typedef std::vector<TavroChannel>::const_iterator const_iterator;

  ChannelList() = default;
  explicit ChannelList(std::vector<TavroChannel> channels);

  std::size_t size() const { return m_channels.size(); }
  bool empty() const { return m_channels.empty(); }
  const TavroChannel& operator[](std::size_t position) const { return m_channels[position]; }
  const_iterator begin() const { return m_channels.begin(); }
  const_iterator end() const { return m_channels.end(); }

  // The distinct group names of the channels.
  GroupList GroupNames() const;
  // The positions of the channels listed under the group of exactly this name, in list order;
  // none for a name that no channel is listed under.
  const std::vector<std::size_t>& MemberPositions(std::string_view groupName) const;

private:
  std::vector<TavroChannel> m_channels;
  std::map<std::string, std::vector<std::size_t>, std::less<>> m_members; // by group name
};
