// The catalogue's compact list: its views, its groups in byte order and the members of each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel_list.h"

namespace
{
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

TEST(ChannelListTest, ViewsGiveEachChannelAsAdded)
{
  const ChannelList list = Sample();
  const ChannelList expected{{7, "Arena", "/i/7.gif", false, "Sport"},
                             {8, "", "", true, "Sport"},
                             {9, "Ёлка ТВ", "/i/9.gif", false, "Ёлка"},
                             {10, "Nameless", "/i/10.gif", true, ""},
                             {7, "Arena", "/i/7.gif", false, "Sport"}};
  ASSERT_EQ(5u, list.size());
  EXPECT_EQ(expected, list);
  for (size_t position = 0; position < list.size(); ++position)
    EXPECT_EQ(expected[position].Id, list.IdAt(position));
  EXPECT_FALSE(expected == ChannelList({{7, "Arena", "/i/7.gif", false, "HD"}}));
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
    EXPECT_EQ(positions, Positions(list.Members(group))) << '"' << group << '"';
  EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 4}), Positions(list.MembersOf(1)));
}

TEST(ChannelListTest, ACopyHoldsItsOwnTextsAndAnEmptyListHasNoGroups)
{
  ChannelList copy;
  {
    const ChannelList original = Sample();
    copy = ChannelList(original);
  }
  EXPECT_EQ(Sample(), copy);
  EXPECT_EQ("Ёлка ТВ", copy[2].Name);
  const ChannelList empty = ChannelList::Builder().Build();
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(0u, empty.GroupCount());
  EXPECT_EQ(0u, empty.Members("").size());
  ChannelList::Builder onlyGroups;
  onlyGroups.StartGroup("G");
  EXPECT_EQ(0u, onlyGroups.Build().GroupCount()) << "a group without channels is no group";
}
} // namespace
