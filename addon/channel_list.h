// The channel catalogue's values: one channel, and the list that keeps all their texts in one
// block, each group name once, with the members of every group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One channel as the service lists it under one group. A view: its texts belong to the
// ChannelList that handed it out and live as long as that list.
struct TavroChannel
{
  int Id = 0;
  std::string_view Name;
  std::string_view IconPath; // relative to the service's site address
  bool IsRadio = true;
  std::string_view GroupName;

  bool operator==(const TavroChannel& other) const
  {
    return Id == other.Id && Name == other.Name && IconPath == other.IconPath &&
           IsRadio == other.IsRadio && GroupName == other.GroupName;
  }
};

// The channels in the order of the service's answer, never sorted or de-duplicated, and the
// distinct group names in byte-wise order. A catalogue of 20,000 channels holds a few blocks
// rather than tens of thousands of strings, so it costs little more than its text and leaves
// no small allocations behind to pin the memory that the answer's parsing used.
class ChannelList
{
  struct Entry
  {
    std::int32_t id;
    std::uint32_t name; // start in the text; the icon path follows, up to the next entry's name
    std::uint32_t icon;
    std::uint32_t group : 31; // a group name's index in byte order
    std::uint32_t isRadio : 1;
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
  using iterator = const_iterator;
  using value_type = TavroChannel;
  using size_type = std::size_t;

  ChannelList() = default;
  // A list of these channels, in this order.
  ChannelList(std::initializer_list<TavroChannel> channels);

  std::size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  TavroChannel operator[](std::size_t position) const;
  int IdAt(std::size_t position) const { return m_entries[position].id; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }
  bool operator==(const ChannelList& other) const;

  // The distinct group names, in byte-wise order.
  std::size_t GroupCount() const { return m_groupStart.empty() ? 0 : m_groupStart.size() - 1; }
  std::string_view GroupName(std::size_t group) const;
  // The channels listed under a group, by its index or by its exact name (none for a name that
  // no channel is listed under).
  Positions MembersOf(std::size_t group) const;
  Positions Members(std::string_view groupName) const;

private:
  std::string_view Text(std::uint32_t start, std::uint32_t end) const;

  std::string m_text; // each channel's name and icon path, then the group names in order
  std::vector<Entry> m_entries;
  std::uint32_t m_channelTextEnd = 0;
  std::vector<std::uint32_t> m_groupStart;  // per group its name's start, then the text's end
  std::vector<std::uint32_t> m_memberStart; // per group its first member, then the end
  std::vector<std::uint32_t> m_members;     // positions, group by group
};

// Gathers a list in answer order: a group, its channels, the next group, and so on. The same
// group name may come more than once; its channels then all belong to the one group.
class ChannelList::Builder
{
public:
  // An upper bound of the channels to come, so that the list is not grown by copying.
  void Reserve(std::size_t channels) { m_entries.reserve(channels); }
  // The group of the channels added next. A group that gets no channel is no group.
  void StartGroup(std::string_view name);
  // Appends a channel to the group started last (the unnamed group if none was). False, and
  // nothing appended, once the list would outgrow its 32-bit offsets.
  bool AddChannel(int id, std::string_view name, std::string_view iconPath, bool isRadio);
  // The list; the builder is left empty.
  ChannelList Build();

private:
  bool EnterGroup(std::size_t channelBytes);

  std::string m_text;
  std::vector<Entry> m_entries; // group: its index in the order first seen
  std::map<std::string, std::uint32_t, std::less<>> m_groups; // name, index first seen
  std::size_t m_groupBytes = 0;                               // of the distinct names
  std::string m_nextGroup;
  bool m_groupEntered = false; // the group of m_nextGroup is m_group
  std::uint32_t m_group = 0;
};
