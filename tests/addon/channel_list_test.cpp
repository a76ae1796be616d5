// The catalogue's compact list: its views, its groups in byte order and the positions of each
// group's channels.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "channel_list.h"
#include "channel_values.h"

namespace
{
// Whether a channel, a group name or positions can be taken from a list of this kind: a list
// that is a temporary must hand out none, as they would point into a list about to go.
template <typename List, typename = void> struct HandsOutChannels : std::false_type
{
};
template <typename List>
struct HandsOutChannels<List, std::void_t<decltype(std::declval<List>()[0])>> : std::true_type
{
};
template <typename List, typename = void> struct HandsOutIterators : std::false_type
{
};
template <typename List>
struct HandsOutIterators<
    List, std::void_t<decltype(std::declval<List>().begin()), decltype(std::declval<List>().end())>>
    : std::true_type
{
};
template <typename List, typename = void> struct HandsOutGroupTexts : std::false_type
{
};
template <typename List>
struct HandsOutGroupTexts<List, std::void_t<decltype(std::declval<List>().GroupName(0)),
                                            decltype(std::declval<List>().MemberPositionsOf(0)),
                                            decltype(std::declval<List>().MemberPositions(""))>>
    : std::true_type
{
};

static_assert(HandsOutChannels<const ChannelList&>::value &&
                  HandsOutIterators<const ChannelList&>::value &&
                  HandsOutGroupTexts<const ChannelList&>::value,
              "a list that lives on hands out its channels");
// As in `auto channel = tavro::ReadChannelList(root)[0];`, which would not compile.
static_assert(!HandsOutChannels<ChannelList>::value && !HandsOutChannels<ChannelList&&>::value &&
                  !HandsOutChannels<const ChannelList&&>::value,
              "a temporary list hands out no channel");
static_assert(!HandsOutIterators<ChannelList>::value && !HandsOutGroupTexts<ChannelList>::value,
              "a temporary list hands out no iterator, group name or positions");
// A copy's group index would point into the texts of the original.
static_assert(!std::is_copy_constructible_v<ChannelList> &&
              !std::is_copy_assignable_v<ChannelList>);
static_assert(std::is_nothrow_move_constructible_v<ChannelList>);

std::vector<std::uint32_t> Positions(ChannelList::Positions members)
{
  return std::vector<std::uint32_t>(members.begin(), members.end());
}

// A group listed twice in the answer, names that sort by unsigned bytes, an empty group name,
// and a group that gets no channel.
ChannelList Sample()
{
  ChannelList::Builder builder;
  builder.StartGroup("Sport");
  builder.AddChannel(7, "Arena", "/i/7.gif", false);
  builder.AddChannel(8, "", "", true);
  builder.StartGroup("Ёлка"); // a first byte above 0x7f sorts after every ASCII name
  builder.AddChannel(9, "Ёлка ТВ", "/i/9.gif", false);
  builder.StartGroup("Empty");
  builder.StartGroup("");
  builder.AddChannel(10, "Nameless", "/i/10.gif", true);
  builder.StartGroup("Sport");
  builder.AddChannel(7, "Arena", "/i/7.gif", false);
  return builder.Build();
}

const std::vector<ChannelValue> kSampleChannels = {{7, "Arena", "/i/7.gif", false, "Sport"},
                                                   {8, "", "", true, "Sport"},
                                                   {9, "Ёлка ТВ", "/i/9.gif", false, "Ёлка"},
                                                   {10, "Nameless", "/i/10.gif", true, ""},
                                                   {7, "Arena", "/i/7.gif", false, "Sport"}};

TEST(ChannelListTest, ViewsGiveEachChannelAsAdded)
{
  const ChannelList list = Sample();
  ASSERT_EQ(kSampleChannels.size(), list.size());
  EXPECT_EQ(kSampleChannels, ValuesOf(list));
  for (size_t position = 0; position < list.size(); ++position)
  {
    EXPECT_EQ(kSampleChannels[position], ValueOf(list[position])) << position;
    EXPECT_EQ(kSampleChannels[position].id, list.IdAt(position)) << position;
  }
}

TEST(ChannelListTest, EachGroupOnceInByteOrderWithItsMembersInListOrder)
{
  const ChannelList list = Sample();
  std::vector<std::string> names;
  for (size_t group = 0; group < list.GroupCount(); ++group)
    names.emplace_back(list.GroupName(group));
  EXPECT_EQ((std::vector<std::string>{"", "Sport", "Ёлка"}), names);
  const std::pair<const char*, std::vector<std::uint32_t>> cases[] = {
      {"Sport", {0, 1, 4}}, {"Ёлка", {2}}, {"", {3}},      {"Empty", {}},
      {"sport", {}},        {"Spor", {}},  {"Sport ", {}}, {"Ё", {}},
  };
  for (const auto& [group, positions] : cases)
    EXPECT_EQ(positions, Positions(list.MemberPositions(group))) << '"' << group << '"';
  EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 4}), Positions(list.MemberPositionsOf(1)));
  EXPECT_EQ((std::vector<std::uint32_t>{3}), Positions(list.MemberPositionsOf(0)));
}

// A list whose whole text is a few bytes, which a string would hold within itself and copy on a
// move, and the sample: after the move both still find every text and every group.
TEST(ChannelListTest, AMovedListKeepsItsTextsAndItsGroupIndex)
{
  ChannelList::Builder tinyBuilder;
  tinyBuilder.StartGroup("G");
  tinyBuilder.AddChannel(1, "A", "", false);
  ChannelList tiny = tinyBuilder.Build();
  ChannelList moved;
  {
    ChannelList original = Sample();
    moved = std::move(original);
    const ChannelList tinyMoved(std::move(tiny));
    tiny = Sample();
    EXPECT_EQ((std::vector<ChannelValue>{{1, "A", "", false, "G"}}), ValuesOf(tinyMoved));
    EXPECT_EQ((std::vector<std::uint32_t>{0}), Positions(tinyMoved.MemberPositions("G")));
  }
  EXPECT_EQ(kSampleChannels, ValuesOf(moved));
  EXPECT_EQ((std::vector<std::uint32_t>{2}), Positions(moved.MemberPositions("Ёлка")));
  EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 4}), Positions(tiny.MemberPositions("Sport")));
}

TEST(ChannelListTest, AnEmptyListHasNoGroups)
{
  const ChannelList empty = ChannelList::Builder().Build();
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(0u, empty.GroupCount());
  EXPECT_EQ(0u, empty.MemberPositions("").size());
  const ChannelList unbuilt;
  EXPECT_EQ(0u, unbuilt.MemberPositions("").size() + unbuilt.GroupCount());
  ChannelList::Builder onlyGroups;
  onlyGroups.StartGroup("G");
  EXPECT_EQ(0u, onlyGroups.Build().GroupCount()) << "a group without channels is no group";
}
} // namespace
