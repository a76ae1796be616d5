// The catalogue's list: its channels as read, its groups in byte order and the positions of each
// group's channels.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "answer_text.h"
#include "channel_print.h"

namespace
{
// A group listed twice in the answer, names that sort by unsigned bytes, an empty group name,
// and a group that gets no channel.
ChannelList Sample()
{
  return tavro::ReadChannelList(R"({"groups":[
    {"name":"Sport","channels":[{"id":"7","name":"Arena","icon":"/i/7.gif","is_video":1},
                                {"id":"8","name":"","icon":""}]},
    {"name":"Ёлка","channels":[{"id":"9","name":"Ёлка ТВ","icon":"/i/9.gif","is_video":1}]},
    {"name":"Empty","channels":[]},
    {"name":"","channels":[{"id":"10","name":"Nameless","icon":"/i/10.gif"}]},
    {"name":"Sport","channels":[{"id":"7","name":"Arena","icon":"/i/7.gif","is_video":1}]}]})");
}

const std::vector<TavroChannel> kSampleChannels = {{7, "Arena", "/i/7.gif", false, "Sport"},
                                                   {8, "", "", true, "Sport"},
                                                   {9, "Ёлка ТВ", "/i/9.gif", false, "Ёлка"},
                                                   {10, "Nameless", "/i/10.gif", true, ""},
                                                   {7, "Arena", "/i/7.gif", false, "Sport"}};

std::vector<TavroChannel> Channels(const ChannelList& list)
{
  return std::vector<TavroChannel>(list.begin(), list.end());
}

TEST(ChannelListTest, EachGroupOnceInByteOrderWithItsMembersInListOrder)
{
  const ChannelList list = Sample();
  ASSERT_EQ(kSampleChannels, Channels(list));
  // A first byte above 0x7f sorts after every ASCII name; a group without channels is no group.
  EXPECT_EQ((GroupList{"", "Sport", "Ёлка"}), list.GroupNames());
  const std::pair<const char*, std::vector<size_t>> cases[] = {
      {"Sport", {0, 1, 4}}, {"Ёлка", {2}}, {"", {3}},      {"Empty", {}},
      {"sport", {}},        {"Spor", {}},  {"Sport ", {}}, {"Ё", {}},
  };
  for (const auto& [group, positions] : cases)
    EXPECT_EQ(positions, list.MemberPositions(group)) << '"' << group << '"';
}

// A channel is a value: it stays whole after the list it came from is gone, and a list keeps its
// groups through a copy and a move.
TEST(ChannelListTest, ChannelsAndListsAreValues)
{
  const TavroChannel kept = Sample()[2];
  EXPECT_EQ(kSampleChannels[2], kept);
  ChannelList moved;
  ChannelList copy;
  {
    ChannelList original = Sample();
    copy = original;
    moved = std::move(original);
  }
  for (const ChannelList* list : {&moved, &copy})
  {
    EXPECT_EQ(kSampleChannels, Channels(*list));
    EXPECT_EQ((std::vector<size_t>{0, 1, 4}), list->MemberPositions("Sport"));
  }
}

TEST(ChannelListTest, AnEmptyListHasNoGroups)
{
  for (const ChannelList& empty : {ChannelList(), tavro::ReadChannelList(R"({"groups":[]})")})
  {
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(empty.GroupNames().empty());
    EXPECT_TRUE(empty.MemberPositions("").empty());
  }
}
} // namespace
