// The channel catalogue's values: one channel, and the list that keeps all their texts in one
// block, each group name once, with the positions of every group's channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One channel as the service lists it under one group. A view: its texts belong to the
// ChannelList that handed it out and live as long as that list. A list that is a temporary
// hands out no channel, no group name and no positions: that would not compile.
struct TavroChannel
{
  int Id = 0;
  std::string_view Name;
  std::string_view IconPath; // relative to the service's site address
  bool IsRadio = true;
  std::string_view GroupName;
};

// The channels in the order of the service's answer, never sorted or de-duplicated, and the
// distinct group names in byte-wise order. A catalogue of 20,000 channels holds a few blocks
// rather than tens of thousands of strings: it stays near its text held (the retained-memory
// row) and leaves few small blocks behind to pin the pages that the answer's parsing used.
// It moves but is never copied.
class ChannelList
{
  // A text's place in the list's block.
  struct Span
  {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
  };
  // 32-bit offsets, not views, keep an entry at 28 bytes rather than 48: the retained-memory row
  // at about 1.5 rather than near its goal of 2.
  struct Entry
  {
    std::int32_t id = 0;
    Span name;
    Span iconPath;
    std::uint32_t group = 0; // its index in byte order
    bool isRadio = true;
  };
  struct Group
  {
    Span name;
    std::uint32_t firstMember = 0; // in m_members
    std::uint32_t memberCount = 0;
  };

public:
  class Builder;

  // The positions of one group's channels in the list, in list order.
  struct Positions
  {
    const std::uint32_t* first = nullptr;
    const std::uint32_t* last = nullptr;
    const std::uint32_t* begin() const { return first; }
    const std::uint32_t* end() const { return last; }
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
  };

  class const_iterator
  {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TavroChannel;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TavroChannel;

    const_iterator(const ChannelList* list, std::size_t position)
        : m_list(list), m_position(position)
    {
    }
    TavroChannel operator*() const { return (*m_list)[m_position]; }
    const_iterator& operator++()
    {
      ++m_position;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return m_position == other.m_position; }
    bool operator!=(const const_iterator& other) const { return m_position != other.m_position; }

  private:
    const ChannelList* m_list;
    std::size_t m_position;
  };

  ChannelList() = default;
  ChannelList(ChannelList&&) = default;
  ChannelList& operator=(ChannelList&&) = default;
  ChannelList(const ChannelList&) = delete;
  ChannelList& operator=(const ChannelList&) = delete;

  std::size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  int IdAt(std::size_t position) const { return m_entries[position].id; }
  TavroChannel operator[](std::size_t position) const&;
  TavroChannel operator[](std::size_t position) const&& = delete;
  const_iterator begin() const& { return const_iterator(this, 0); }
  const_iterator begin() const&& = delete;
  const_iterator end() const& { return const_iterator(this, size()); }
  const_iterator end() const&& = delete;

  // The distinct group names, in byte-wise order.
  std::size_t GroupCount() const { return m_groups.size(); }
  std::string_view GroupName(std::size_t group) const&;
  std::string_view GroupName(std::size_t group) const&& = delete;
  // The positions of the channels listed under a group, by its index or by its exact name (none
  // for a name that no channel is listed under).
  Positions MemberPositionsOf(std::size_t group) const&;
  Positions MemberPositionsOf(std::size_t group) const&& = delete;
  Positions MemberPositions(std::string_view groupName) const&;
  Positions MemberPositions(std::string_view groupName) const&& = delete;

private:
  std::string_view Text(Span span) const;
  void IndexGroups();

  // Each channel's name and icon path, then the group names in byte order. It sits behind a
  // pointer so that a move of the list leaves the views that it handed out pointing into it (a
  // short string's characters would move with the list).
  std::unique_ptr<const std::string> m_text;
  std::vector<Entry> m_entries;
  std::vector<Group> m_groups;          // in byte order of their names
  std::vector<std::uint32_t> m_members; // positions, group by group
  // Each group's index plus one, placed by the FNV-1a hash of its name with at most half the
  // slots taken, 0 where none: a request for a group's members costs the same however many groups
  // there are. This flat table holds the flat row at 1.21 to 1.24 over ten runs, where an
  // unordered_map of views gave 1.10 to 1.33 and failed its goal of 1.25 in half of them.
  std::vector<std::uint32_t> m_groupSlots;
};

// Gathers a list in answer order: a group, its channels, the next group, and so on. The same
// group name may come more than once; its channels then all belong to the one group.
class ChannelList::Builder
{
public:
  // The channels and groups to come, or upper bounds of them, so that the list is not grown by
  // copying.
  void Reserve(std::size_t channels, std::size_t groups)
  {
    m_entries.reserve(channels);
    m_groupsSeen.reserve(groups);
  }
  // The group of the channels added next. A group that gets no channel is no group.
  void StartGroup(std::string_view name);
  // Appends a channel to the group started last (the unnamed group if none was). False, and
  // nothing appended, once the list would outgrow its 32-bit offsets.
  bool AddChannel(int id, std::string_view name, std::string_view iconPath, bool isRadio);
  // The list; the builder is left empty.
  ChannelList Build();

private:
  bool EnterGroup(std::size_t channelBytes);
  std::vector<std::uint32_t> AppendGroupNames(ChannelList& list);
  void CountMembers(ChannelList& list, const std::vector<std::uint32_t>& sorted);

  std::string m_text;
  std::vector<Entry> m_entries; // group: its index in the order first seen
  std::unordered_map<std::string, std::uint32_t> m_groupsSeen; // name, index first seen
  std::size_t m_groupBytes = 0;                                // of the distinct names
  std::string m_nextGroup;
  bool m_groupEntered = false; // the group of m_nextGroup is m_group
  std::uint32_t m_group = 0;
};
