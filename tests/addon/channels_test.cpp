// Channels and groups handed to the host, from one cached catalogue.
#include <algorithm>
#include <iterator>
#include <utility>

#include "service_fixture.h"

namespace
{
using pvrhost::ChannelRecord;
using pvrhost::GroupRecord;
using pvrhost::MemberRecord;
using Names = std::vector<std::string>;

// A channel in two groups, radio channels, names in several scripts, an empty and an absolute
// icon, group names that differ only in case or blanks, and a group without a name.
const char* const kCatalogue = R"({"groups":[
  {"id":"1","name":"News","channels":[
    {"id":"101","name":"Première Info","icon":"/img/ico/101.gif","is_video":1},
    {"id":"102","name":"Радио Новости","icon":"/img/ico/102.gif","is_video":0}]},
  {"id":"2","name":"Sport","channels":[
    {"id":"7","name":"Arena Sport","icon":"/img/ico/7.gif","is_video":1}]},
  {"id":"3","name":"Music","channels":[
    {"id":"301","name":"音楽チャンネル","icon":"","is_video":true}]},
  {"id":"4","name":"HD","channels":[
    {"id":"7","name":"Arena Sport","icon":"/img/ico/7.gif","is_video":1},
    {"id":"-3","name":"قناة","icon":"http://cdn.example/x.png","is_video":1}]},
  {"id":"5","name":"music","channels":[
    {"id":"501","name":"Ράδιο","icon":"/img/ico/501.gif"}]},
  {"id":"6","name":"Music ","channels":[{"id":"601","name":"Blank","is_video":1}]},
  {"id":"7","channels":[{"id":"701","name":"Nameless","is_video":1}]}]})";

// Keeps order and repeats, so comparing the result also checks the sequence and that a channel in
// two groups is handed over twice.
std::vector<unsigned> Ids(const std::vector<ChannelRecord>& channels)
{
  std::vector<unsigned> ids;
  for (const ChannelRecord& channel : channels)
    ids.push_back(channel.uniqueId);
  return ids;
}

// The same for group members, which refer to their channel by its unsigned id.
std::vector<unsigned> MemberIds(const std::vector<MemberRecord>& members)
{
  std::vector<unsigned> ids;
  for (const MemberRecord& member : members)
    ids.push_back(member.channelUniqueId);
  return ids;
}

// For tests that share the large catalogue above. It is in place before the add-on is created, so
// no request can meet a service without it.
class ChannelsTest : public AddonTest
{
protected:
  void SetUp() override
  {
    AddonTest::SetUp();
    fake.SetCatalogue(kCatalogue);
    CreateSignedIn();
  }
};

TEST_F(ChannelsTest, TvAndRadioChannelsInAnswerOrderWithTheirRecordsFilled)
{
  std::vector<ChannelRecord> tv, radio;
  EXPECT_EQ(0, host.Channels(false, tv));
  EXPECT_EQ(0, host.Channels(true, radio));
  // Arena Sport appears twice because it is listed in two groups. The id -3 is handed over in an
  // unsigned field and arrives as 4294967293.
  EXPECT_EQ((std::vector<unsigned>{101, 7, 301, 7, static_cast<unsigned>(-3), 601, 701}), Ids(tv));
  // 501 has no is_video member and therefore counts as radio.
  EXPECT_EQ((std::vector<unsigned>{102, 501}), Ids(radio));
  // The amount covers both kinds and every listing: 7 TV entries and 2 radio entries.
  EXPECT_EQ(9, host.ChannelsAmount());

  const ChannelRecord& first = tv[0];
  EXPECT_EQ("Première Info", first.channelName);
  EXPECT_EQ("pvr://stream/101", first.streamUrl);
  EXPECT_EQ(std::string(TAVRO_SITE_URL) + "/img/ico/101.gif", first.iconPath);
  EXPECT_FALSE(first.isRadio);
  // The stream address is built from the signed id, so it says -3 although the record's unsigned
  // id field holds 4294967293.
  EXPECT_EQ("pvr://stream/-3", tv[4].streamUrl);
  EXPECT_EQ("http://cdn.example/x.png", tv[4].iconPath);
  // An empty icon must stay empty: with the site's address in front it would point at the site
  // itself.
  EXPECT_EQ("", tv[2].iconPath);
  EXPECT_EQ("Радио Новости", radio[0].channelName);
  EXPECT_TRUE(radio[1].isRadio);
  for (const auto* list : {&tv, &radio})
    for (const ChannelRecord& channel : *list)
    {
      EXPECT_EQ(0u, channel.channelNumber);
      // Shows that nothing is left over in the members the add-on does not fill, nor behind the
      // end of a text.
      EXPECT_TRUE(channel.otherMembersZero) << channel.uniqueId;
    }
  EXPECT_TRUE(host.HandlesMatched());
}

TEST_F(ChannelsTest, GroupsInByteOrderEachOnceAndAllTv)
{
  std::vector<GroupRecord> groups, radio;
  EXPECT_EQ(0, host.Groups(false, groups));
  EXPECT_EQ(0, host.Groups(true, radio));
  Names names;
  for (const GroupRecord& group : groups)
  {
    names.push_back(group.groupName);
    EXPECT_FALSE(group.isRadio);
    EXPECT_TRUE(group.otherMembersZero);
  }
  // Byte order puts capitals before small letters, so "music" comes last, and a name before the
  // same name with a blank added. The group without a name is a group too and comes first.
  EXPECT_EQ((Names{"", "HD", "Music", "Music ", "News", "Sport", "music"}), names);
  // Asking for radio groups succeeds with nothing, even though "music" holds just a radio channel:
  // groups are handed over as TV groups whatever they contain.
  EXPECT_TRUE(radio.empty());
  EXPECT_EQ(7, host.GroupsAmount());
}

TEST_F(ChannelsTest, MembersMatchTheGroupNameByteForByte)
{
  struct Case
  {
    const char* group;
    std::vector<unsigned> ids;
  };
  // Names that differ in case or by a trailing blank are different groups, so "Music", "music" and
  // "Music " each find their own channel. An unknown name is no error: the call returns 0 and
  // hands over nothing.
  const Case cases[] = {
      {"News", {101, 102}}, // a radio channel is a member of a TV group
      {"HD", {7, static_cast<unsigned>(-3)}},
      {"Sport", {7}},
      {"Music", {301}},
      {"music", {501}},
      {"Music ", {601}},
      {"", {701}},
      {"MUSIC", {}},
      {"Nothing", {}},
  };
  for (const Case& c : cases)
  {
    std::vector<MemberRecord> members;
    EXPECT_EQ(0, host.Members(c.group, members));
    EXPECT_EQ(c.ids, MemberIds(members)) << '"' << c.group << '"';
    for (const MemberRecord& member : members)
    {
      // The member carries the name that was asked for, which lets the host match it to the group.
      EXPECT_EQ(c.group, member.groupName);
      EXPECT_EQ(0u, member.channelNumber);
      EXPECT_TRUE(member.otherMembersZero);
    }
  }
  EXPECT_TRUE(host.HandlesMatched());
}

TEST_F(ChannelsTest, OneCatalogueRequestServesEveryQuestion)
{
  std::vector<ChannelRecord> channels;
  std::vector<GroupRecord> groups;
  std::vector<MemberRecord> members;
  host.ChannelsAmount();
  host.Channels(false, channels);
  host.Channels(true, channels);
  host.GroupsAmount();
  host.Groups(false, groups);
  host.Members("HD", members);
  // The service now offers a single channel. The count of 9 below can therefore come from nowhere
  // but the copy the add-on already holds.
  fake.SetCatalogue(R"({"groups":[{"name":"New","channels":[{"id":"1","is_video":1}]}]})");
  EXPECT_EQ(9, host.ChannelsAmount()) << "a filled catalogue is never fetched again";
  // The six kinds of question above and the repeated count together made one request.
  EXPECT_EQ((Names{"channel_list"}), Functions(fake));
}

// Leaves both the catalogue and the creation to the tests, which script their own answers.
class CatalogueFetchTest : public AddonTest
{
};

TEST_F(CatalogueFetchTest, AnEmptyCatalogueIsAskedForAgainUntilItHoldsAChannel)
{
  CreateSignedIn();
  // Scripted answers are used up one per request. The first four hold no channel: an HTTP error,
  // no groups, a group without channels and an empty body. The fifth holds one.
  fake.ScriptFault("channel_list", tavro_fake::Fault::HttpErrorHtml);
  fake.Script("channel_list", R"({"groups":[]})");
  fake.Script("channel_list", R"({"groups":[{"name":"G","channels":[]}]})");
  fake.Script("channel_list", "");
  fake.Script("channel_list", R"({"groups":[{"name":"G","channels":[{"id":"5"}]}]})");
  std::vector<MemberRecord> members;
  // A failed fetch is not reported to the host: the call returns 0, as it would for a group
  // without members.
  EXPECT_EQ(0, host.Members("G", members));
  EXPECT_EQ(0, host.ChannelsAmount());
  std::vector<ChannelRecord> channels;
  EXPECT_EQ(0, host.Channels(false, channels));
  EXPECT_EQ(0, host.ChannelsAmount());
  EXPECT_EQ(4u, fake.Requests().size()) << "one request per question while it is empty";
  // This question takes the fifth answer. The next one is served from the filled catalogue, so the
  // total stays at 5.
  EXPECT_EQ(1, host.GroupsAmount());
  EXPECT_EQ(1, host.ChannelsAmount());
  EXPECT_EQ(5u, fake.Requests().size());
}

TEST_F(CatalogueFetchTest, AnswersOfOddShapesAreReadAsFarAsTheyGo)
{
  CreateSignedIn();
  // The top-level array gives no channels, so the next question fetches again and gets the second
  // answer. There the group 7 and the channel "y" are skipped, while the object with wrong types
  // and the null become two radio channels with id 0.
  fake.Script("channel_list", R"([{"groups":[]}])");
  fake.Script("channel_list", R"({"groups":[7,{"name":["x"],"channels":[
      "y",{"id":{"a":1},"name":[1],"icon":{},"is_video":"yes"},null]}]})");
  EXPECT_EQ(0, host.ChannelsAmount());
  std::vector<ChannelRecord> radio;
  EXPECT_EQ(0, host.Channels(true, radio));
  ASSERT_EQ(2u, radio.size());
  EXPECT_EQ(0u, radio[0].uniqueId);
  EXPECT_EQ("", radio[0].channelName);
  EXPECT_EQ("pvr://stream/0", radio[1].streamUrl);
}

TEST_F(CatalogueFetchTest, LongTextsAreCutBeforeTheFieldEndsAndNeverInsideACharacter)
{
  // 1022 ASCII bytes and then two-byte characters: a cut after 1023 bytes would split one.
  const std::string name = std::string(1022, 'a') + "ééé";
  // ASCII throughout, so the cut can fall at any byte.
  const std::string icon = "/" + std::string(3000, 'i');
  fake.SetCatalogue(R"({"groups":[{"name":")" + std::string(2000, 'g') + R"(","channels":[
      {"id":"1","name":")" +
                    name + R"(","icon":")" + icon + R"(","is_video":1}]}]})");
  CreateSignedIn();
  std::vector<ChannelRecord> channels;
  host.Channels(false, channels);
  ASSERT_EQ(1u, channels.size());
  // The field holds 1023 bytes and a NUL. The first é would need bytes 1023 and 1024, so the whole
  // character is dropped and 1022 bytes remain.
  EXPECT_EQ(std::string(1022, 'a'), channels[0].channelName);
  // The site's address, the slash and the 3000 letters are cut as one text, which fills the field
  // up to its NUL.
  EXPECT_EQ(1023u, channels[0].iconPath.size());
  EXPECT_TRUE(channels[0].otherMembersZero);
  std::vector<GroupRecord> groups;
  host.Groups(false, groups);
  ASSERT_EQ(1u, groups.size());
  EXPECT_EQ(std::string(1023, 'g'), groups[0].groupName);
}

// A path on the service's site gets the site's address in front; an address of its own is kept,
// and a channel without an icon gets none.
TEST_F(CatalogueFetchTest, IconAddresses)
{
  const std::string site = TAVRO_SITE_URL;
  const std::pair<std::string, std::string> icons[] = {
      {"", ""},
      {"/img/ico/1.gif", site + "/img/ico/1.gif"},
      {"img/2.gif", site + "img/2.gif"},
      {"http://cdn.example/3.png", "http://cdn.example/3.png"},
      {"https://cdn.example/4.png", "https://cdn.example/4.png"},
      {"HTTPS://CDN.EXAMPLE/5.PNG", "HTTPS://CDN.EXAMPLE/5.PNG"},
      {"http:/6.png", site + "http:/6.png"},
      {"ftp://cdn.example/7.png", site + "ftp://cdn.example/7.png"},
      {"/http://8.png", site + "/http://8.png"},
  };
  std::string channels;
  // All entries share the id 1; repeated ids are not merged, so each icon still gets its record.
  for (const auto& icon : icons)
    channels += std::string(channels.empty() ? "" : ",") + R"({"id":"1","icon":")" + icon.first +
                R"(","is_video":1})";
  fake.SetCatalogue(R"({"groups":[{"name":"G","channels":[)" + channels + "]}]}");
  CreateSignedIn();
  std::vector<ChannelRecord> records;
  host.Channels(false, records);
  ASSERT_EQ(std::size(icons), records.size());
  for (size_t i = 0; i < records.size(); ++i)
  {
    EXPECT_EQ(icons[i].second, records[i].iconPath) << icons[i].first;
    EXPECT_TRUE(records[i].otherMembersZero) << icons[i].first;
  }
}

TEST_F(CatalogueFetchTest, AGroupWhoseNameWasCutFindsItsMembersByTheCutName)
{
  const std::string g1023(1023, 'g');
  // Each character of ids becomes one channel, so "12" makes the channels 1 and 2.
  const auto group = [](const std::string& name, const std::string& ids)
  {
    std::string channels;
    for (char id : ids)
      channels +=
          std::string(channels.empty() ? "" : ",") + R"({"id":")" + id + R"(","is_video":1})";
    return R"({"name":")" + name + R"(","channels":[)" + channels + "]}";
  };
  // Two long names that share their cut, a short one, one just too short to be a cut, and one
  // cut back to a character's start.
  fake.SetCatalogue(R"({"groups":[)" + group(std::string(2000, 'g'), "12") + "," +
                    group("News", "9") + "," + group(g1023 + "h", "3") + "," +
                    group(std::string(1019, 'g'), "5") + "," +
                    group(std::string(1022, 'a') + "\u00e9\u00e9", "6") + "]}");
  CreateSignedIn();
  std::vector<GroupRecord> groups;
  host.Groups(false, groups);
  std::vector<std::string> handed;
  for (const GroupRecord& record : groups)
    handed.push_back(record.groupName);
  // The 2000-letter name and the name ending in h are different groups, but both are cut to the
  // same 1023 bytes, so the host is told that name twice.
  EXPECT_EQ(2, std::count(handed.begin(), handed.end(), g1023));

  // The host knows just the cut name, so asking by it must find the members of every group that is
  // cut to it: 1 and 2 from the first, 3 from the other, in list order. A cut gives up at most
  // three bytes to keep a UTF-8 character whole, so a name of 1019 bytes cannot be one and has to
  // match exactly.
  const std::pair<std::string, std::vector<unsigned>> asks[] = {
      {g1023, {1, 2, 3}},
      {std::string(1019, 'g'), {5}},
      {std::string(1022, 'a'), {6}},
      {"News", {9}},
  };
  for (const auto& [name, ids] : asks)
  {
    // Makes sure that each name asked for is one the host was really given.
    EXPECT_NE(handed.end(), std::find(handed.begin(), handed.end(), name)) << name.size();
    std::vector<MemberRecord> members;
    EXPECT_EQ(0, host.Members(name, members));
    EXPECT_EQ(ids, MemberIds(members)) << name.size();
    for (const MemberRecord& member : members)
      EXPECT_EQ(name, member.groupName);
  }
}

TEST_F(CatalogueFetchTest, EachRecordIsFilledAsIfZeroedAfresh)
{
  // Long texts first, then short and empty ones: nothing of a record may stay in the next. The
  // third icon path ends in two-byte characters where the field's last byte falls.
  const std::string site = TAVRO_SITE_URL;
  // Site and path together come to exactly 1022 bytes. One more byte would fit, but the é that
  // follows needs two, so the path is expected to end before it.
  const std::string cutIcon = "/" + std::string(1022 - site.size() - 1, 'i');
  const std::string longGroup(1500, 'A');
  // The first channel has the lowest 32-bit id and texts that overflow their fields; the next ones
  // are short or empty, where remains of the first would show.
  fake.SetCatalogue(R"({"groups":[{"name":")" + longGroup + R"(","channels":[
      {"id":"-2147483648","name":")" +
                    std::string(1500, 'n') + R"(","icon":"/)" + std::string(1500, 'i') +
                    R"(","is_video":1},
      {"id":"5","name":"S","icon":"","is_video":1},
      {"id":"6","name":"","icon":")" +
                    cutIcon +
                    R"(ééé","is_video":1}]},
    {"name":"B","channels":[{"id":"7","name":"T","icon":"/t","is_video":1}]}]})");
  CreateSignedIn();
  std::vector<ChannelRecord> channels;
  host.Channels(false, channels);
  ASSERT_EQ(4u, channels.size());
  const std::pair<std::string, std::string> texts[] = {
      {std::string(1023, 'n'), "pvr://stream/-2147483648"},
      {"S", "pvr://stream/5"},
      {"", "pvr://stream/6"},
      {"T", "pvr://stream/7"}};
  // The first icon is cut after the site's address was put in front, so the address counts towards
  // the 1023 bytes.
  const std::string icons[] = {(site + "/" + std::string(1500, 'i')).substr(0, 1023), "",
                               site + cutIcon, site + "/t"};
  for (size_t i = 0; i < channels.size(); ++i)
  {
    EXPECT_EQ(texts[i].first, channels[i].channelName) << i;
    EXPECT_EQ(texts[i].second, channels[i].streamUrl) << i;
    EXPECT_EQ(icons[i], channels[i].iconPath) << i;
    EXPECT_TRUE(channels[i].otherMembersZero) << i;
  }
  std::vector<GroupRecord> groups;
  host.Groups(false, groups);
  ASSERT_EQ(2u, groups.size());
  // The long name of letters A sorts before "B", so the short group is handed over after the long
  // one and would show its remains.
  EXPECT_EQ("B", groups[1].groupName);
  EXPECT_TRUE(groups[1].otherMembersZero);
}

TEST_F(CatalogueFetchTest, NothingIsHandedOverOrAskedOutsideACreatedAddon)
{
  // Asks every question with fresh lists, so whatever shows up in them was handed over in this
  // round. Each call has to report success and no entries.
  const auto noChannels = [&]
  {
    std::vector<ChannelRecord> channels;
    std::vector<GroupRecord> groups;
    std::vector<MemberRecord> members;
    EXPECT_EQ(0, host.ChannelsAmount());
    EXPECT_EQ(0, host.GroupsAmount());
    EXPECT_EQ(0, host.Channels(false, channels));
    EXPECT_EQ(0, host.Groups(false, groups));
    EXPECT_EQ(0, host.Members("Sport", members));
    EXPECT_TRUE(channels.empty() && groups.empty() && members.empty());
  };
  // The first round comes before any creation, the second after a failed one and the third after
  // the add-on was destroyed.
  noChannels();
  host.SetSetting("password", "wrong");
  // 6 is the status for a permanent failure, here caused by the refused password. The add-on
  // counts as not created afterwards.
  EXPECT_EQ(6, host.Create());
  noChannels();
  host.SetSetting("password", "demo");
  ASSERT_EQ(0, host.Create());
  host.Destroy();
  // Drops the requests made while the add-on was being created, so the check at the end sees just
  // those of the last round.
  fake.ClearRequests();
  noChannels();
  EXPECT_TRUE(fake.Requests().empty());
}
} // namespace
