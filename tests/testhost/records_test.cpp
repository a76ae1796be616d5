// The host's copies of handed records: texts read within their fields, unfilled members checked.
#include <cctype>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "records.h"

using namespace xbmc;

namespace
{
// Fills XBMC's C structures by hand, has the host copy them into its own records, and checks both
// the copied values and the flags that the copy sets. This channel is the common starting point:
// all bytes zero, then only the members that the add-on is expected to fill. A test changes one
// thing in it and looks at otherMembersZero or textFillsField. Zeroing first is essential, since
// leftover bytes would count as filled members.
PVR_CHANNEL FilledChannel()
{
  PVR_CHANNEL channel;
  std::memset(&channel, 0, sizeof(channel));
  channel.iUniqueId = 7;
  channel.bIsRadio = true;
  std::strcpy(channel.strChannelName, "Seven");
  std::strcpy(channel.strStreamURL, "pvr://stream/7");
  std::strcpy(channel.strIconPath, "http://site/7.png");
  return channel;
}

// The text is used in failure messages and also becomes the test's name, so it has to stay unique
// once its punctuation is replaced.
struct ChannelCase
{
  const char* what;
  std::function<void(PVR_CHANNEL&)> change;
};

class ChannelMembersTest : public ::testing::TestWithParam<ChannelCase>
{
};

TEST(RecordsTest, ChannelFilledMembersAreCopiedAndTheRestSeenZero)
{
  const PVR_CHANNEL channel = FilledChannel();
  const pvrhost::ChannelRecord record = pvrhost::CopyChannel(channel);
  EXPECT_EQ(record.uniqueId, 7u);
  EXPECT_TRUE(record.isRadio);
  EXPECT_EQ(record.channelName, "Seven");
  EXPECT_EQ(record.streamUrl, "pvr://stream/7");
  EXPECT_EQ(record.iconPath, "http://site/7.png");
  EXPECT_TRUE(record.otherMembersZero);
  EXPECT_FALSE(record.textFillsField);
}

// Starts from a channel that passes and spoils one place, so a failure points at the member that
// the copy overlooked.
TEST_P(ChannelMembersTest, AnUnfilledMemberThatIsNotZeroIsSeen)
{
  PVR_CHANNEL channel = FilledChannel();
  GetParam().change(channel);
  EXPECT_FALSE(pvrhost::CopyChannel(channel).otherMembersZero) << GetParam().what;
}

// The values aim at incomplete checks: 0x100 has a zero low byte, index 31 is far from the start
// of its text, and the bytes after a NUL are invisible to string functions. The flag is written
// with memset because assigning 2 to a bool would store true.
INSTANTIATE_TEST_SUITE_P(
    Members, ChannelMembersTest,
    ::testing::Values(
        ChannelCase{"channel number", [](PVR_CHANNEL& c) { c.iChannelNumber = 1; }},
        ChannelCase{"input format, last byte", [](PVR_CHANNEL& c) { c.strInputFormat[31] = 'x'; }},
        ChannelCase{"encryption system", [](PVR_CHANNEL& c) { c.iEncryptionSystem = 0x100; }},
        ChannelCase{"hidden flag byte", [](PVR_CHANNEL& c) { std::memset(&c.bIsHidden, 2, 1); }},
        ChannelCase{"a byte after the name's NUL",
                    [](PVR_CHANNEL& c) { c.strChannelName[9] = 'x'; }},
        ChannelCase{"a byte after the stream's NUL",
                    [](PVR_CHANNEL& c) { c.strStreamURL[1023] = 1; }},
        ChannelCase{"a byte after the icon's NUL",
                    [](PVR_CHANNEL& c) { c.strIconPath[500] = 'x'; }}),
    // "a byte after the name's NUL" becomes a_byte_after_the_name_s_NUL.
    [](const auto& info)
    {
      std::string name = info.param.what;
      // GoogleTest accepts only letters, digits and underscores in these names.
      for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(RecordsTest, ATextThatFillsItsFieldIsTakenWholeAndNoted)
{
  PVR_CHANNEL channel = FilledChannel();
  // Leaves no NUL in the field, so the copy has to stop at the field's size of 1024.
  std::memset(channel.strChannelName, 'n', sizeof(channel.strChannelName));
  const pvrhost::ChannelRecord record = pvrhost::CopyChannel(channel);
  EXPECT_EQ(record.channelName, std::string(1024, 'n'));
  // The next field's text is not run into.
  EXPECT_EQ(record.inputFormat, "");
  EXPECT_TRUE(record.textFillsField);
  EXPECT_TRUE(record.otherMembersZero);

  PVR_CHANNEL_GROUP_MEMBER member;
  std::memset(&member, 0, sizeof(member));
  std::memset(member.strGroupName, 'g', sizeof(member.strGroupName));
  member.iChannelUniqueId = 3;
  const pvrhost::MemberRecord copied = pvrhost::CopyMember(member);
  EXPECT_EQ(copied.groupName, std::string(1024, 'g'));
  EXPECT_EQ(copied.channelUniqueId, 3u);
  EXPECT_TRUE(copied.textFillsField);
}

TEST(RecordsTest, GroupAndMemberUnfilledMembers)
{
  PVR_CHANNEL_GROUP group;
  std::memset(&group, 0, sizeof(group));
  std::strcpy(group.strGroupName, "News");
  EXPECT_TRUE(pvrhost::CopyGroup(group).otherMembersZero);
  // "News" ends with its NUL at index 4, so this byte is outside the text and must still be
  // noticed.
  group.strGroupName[1000] = 'x';
  EXPECT_FALSE(pvrhost::CopyGroup(group).otherMembersZero);

  PVR_CHANNEL_GROUP_MEMBER member;
  std::memset(&member, 0, sizeof(member));
  std::strcpy(member.strGroupName, "News");
  EXPECT_TRUE(pvrhost::CopyMember(member).otherMembersZero);
  member.iChannelNumber = 4;
  EXPECT_FALSE(pvrhost::CopyMember(member).otherMembersZero);
}

// Unlike the other structures, this one holds its title as a pointer to text owned elsewhere.
TEST(RecordsTest, GuideEntryTitleIsCopiedAndEveryMemberAfterTheEndTimeChecked)
{
  std::string title = "Evening news";
  EPG_TAG tag;
  std::memset(&tag, 0, sizeof(tag));
  tag.iUniqueBroadcastId = 101;
  tag.strTitle = title.c_str();
  tag.iChannelNumber = 100;
  tag.startTime = 1700000000;
  tag.endTime = 1700003600;
  const pvrhost::EpgRecord record = pvrhost::CopyEpg(tag);
  // Changed after the copy was made: a record that had kept the pointer would no longer show the
  // old title.
  title.assign("overwritten");
  EXPECT_EQ(record.title, "Evening news");
  EXPECT_FALSE(record.titleIsNull);
  EXPECT_EQ(record.broadcastId, 101u);
  EXPECT_EQ(record.startTime, 1700000000);
  EXPECT_EQ(record.endTime, 1700003600);
  EXPECT_TRUE(record.otherMembersZero);

  const std::vector<std::function<void(EPG_TAG&)>> changes = {
      [](EPG_TAG& t) { t.strPlot = "plot"; },
      [](EPG_TAG& t) { t.iGenreSubType = 1; },
      [](EPG_TAG& t) { t.firstAired = 1; },
      [](EPG_TAG& t) { std::memset(&t.bNotify, 1, 1); },
      [](EPG_TAG& t) { t.strEpisodeName = "episode"; },
  };
  for (size_t i = 0; i < changes.size(); ++i)
  {
    // A fresh copy for each change, so that one change cannot hide that another went unseen.
    EPG_TAG changed = tag;
    changes[i](changed);
    EXPECT_FALSE(pvrhost::CopyEpg(changed).otherMembersZero) << "change " << i;
  }
  // A missing title must be reported as such and not read as text.
  tag.strTitle = nullptr;
  EXPECT_TRUE(pvrhost::CopyEpg(tag).titleIsNull);
}
} // namespace
