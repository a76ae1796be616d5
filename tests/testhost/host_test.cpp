// The host with the real add-on over loopback: copies, handles, settings and simulations.
#include <algorithm>
#include <ctime>
#include <set>
#include <string>

#include "fake_data.h"
#include "host_fixture.h"
#include "xbmc_callback_block.h"

namespace
{
// Two groups with different kinds of channel: News holds the video channels 11 and 12, Talk holds
// only channel 21 with is_video 0. The tests below expect false to select the first two channels
// and true to select the third, so changing an id, a name or an is_video flag here changes their
// expected values.
const char* const kCatalogue =
    R"({"groups":[{"id":"1","name":"News","channels":[)"
    R"({"id":"11","name":"One","icon":"/1.png","is_video":1},)"
    R"({"id":"12","name":"Two","icon":"/2.png","is_video":1}]},)"
    R"({"id":"2","name":"Talk","channels":[{"id":"21","name":"Three","icon":"/3.png","is_video":0}]}]})";

TEST_F(CreatedHostTest, RecordsAreTheHostsOwnCopiesHandedUnderTheRequestsHandle)
{
  // The fixture has already created the host by now, so the expectations below need the channel
  // list to be read from the service after this line, not kept from the sign-in.
  m_service.SetCatalogue(kCatalogue);
  std::vector<pvrhost::ChannelRecord> tv, radio;
  std::vector<pvrhost::GroupRecord> groups;
  std::vector<pvrhost::MemberRecord> members;
  ASSERT_EQ(m_host.Channels(false, tv), 0);
  ASSERT_EQ(m_host.Channels(true, radio), 0);
  ASSERT_EQ(m_host.Groups(false, groups), 0);
  ASSERT_EQ(m_host.Members("News", members), 0);

  // The add-on reuses one record for every entry: a host that kept pointers would show the
  // last entry everywhere.
  ASSERT_EQ(tv.size(), 2u);
  EXPECT_EQ(tv[0].channelName, "One");
  EXPECT_EQ(tv[1].channelName, "Two");
  EXPECT_EQ(tv[1].uniqueId, 12u);
  // Channel 21 has is_video 0, so it must turn up here and not among the two TV records.
  ASSERT_EQ(radio.size(), 1u);
  EXPECT_EQ(radio[0].channelName, "Three");
  // Talk holds no video channel, yet the request for TV groups is expected to hand it over as
  // well.
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].groupName, "News");
  EXPECT_EQ(groups[1].groupName, "Talk");
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].channelUniqueId, 11u);
  EXPECT_EQ(members[1].channelUniqueId, 12u);
  for (const auto& record : tv)
    EXPECT_TRUE(record.otherMembersZero);
  EXPECT_TRUE(members[0].otherMembersZero && groups[1].otherMembersZero);
  // Asked after all four requests, so a mismatched handle in one of them would still show here.
  EXPECT_TRUE(m_host.HandlesMatched());
  EXPECT_EQ(m_host.StrayTransfers(), 0);
}

// Keeps what arrives as text, by kind, and checks nothing.
struct KeptNames : pvrhost::RecordKeeper
{
  void KeepChannel(const pvrhost::PVR_CHANNEL& record) override
  {
    kept.push_back("channel " + std::string(record.strChannelName));
  }
  void KeepGroup(const pvrhost::PVR_CHANNEL_GROUP& record) override
  {
    kept.push_back("group " + std::string(record.strGroupName));
  }
  void KeepMember(const pvrhost::PVR_CHANNEL_GROUP_MEMBER& record) override
  {
    kept.push_back("member " + std::to_string(record.iChannelUniqueId));
  }
  void KeepEpg(const pvrhost::EPG_TAG& record) override
  {
    // The title is a pointer that may be null, and building a std::string from null is undefined,
    // so a missing title is kept as an empty string.
    kept.push_back(record.strTitle != nullptr ? record.strTitle : "");
  }
  // One list for all kinds, in order of arrival, so a test can check the order across requests.
  // The strings are copies and do not depend on the record after the call returns.
  std::vector<std::string> kept;
};

TEST_F(CreatedHostTest, AKeeperTakesTheRecordsInPlaceOfTheHostsCopiesUntilUnset)
{
  m_service.SetCatalogue(kCatalogue);
  KeptNames keeper;
  // The host gets the address of a local object while being itself a fixture member that outlives
  // the test body, so the keeper has to be unset before this scope ends.
  m_host.SetRecordKeeper(&keeper);
  std::vector<pvrhost::ChannelRecord> tv;
  std::vector<pvrhost::GroupRecord> groups;
  std::vector<pvrhost::MemberRecord> members;
  ASSERT_EQ(m_host.Channels(false, tv), 0);
  ASSERT_EQ(m_host.Groups(false, groups), 0);
  ASSERT_EQ(m_host.Members("Talk", members), 0);
  EXPECT_TRUE(tv.empty() && groups.empty() && members.empty());
  // Two channels, two groups and the one member of Talk, in the order of the three requests: five
  // entries in all.
  EXPECT_EQ(keeper.kept, (std::vector<std::string>{"channel One", "channel Two", "group News",
                                                   "group Talk", "member 21"}));
  EXPECT_TRUE(m_host.HandlesMatched());
  m_host.SetRecordKeeper(nullptr);
  ASSERT_EQ(m_host.Channels(false, tv), 0);
  EXPECT_EQ(tv.size(), 2u);
  // Still the five entries from before: once unset, the keeper gets nothing more and the two
  // channels go to the vector alone.
  EXPECT_EQ(keeper.kept.size(), 5u);
}

TEST_F(CreatedHostTest, GuideTitlesOutliveTheRequestThatHandedThem)
{
  // Uses the first channel of the built-in catalogue, as this test sets no catalogue of its own.
  const int cid = tavro_fake::BuiltInCatalogue().at(0).channels.at(0).id;
  const std::time_t now = std::time(nullptr);
  std::set<std::string> served;
  // The six hours asked for below may cross midnight, and a programme running now may have begun
  // yesterday. Collecting the titles of three days, 86400 seconds apart, covers both cases
  // whatever the time the test runs.
  for (std::time_t day : {now - 86400, now, now + 86400})
    for (const tavro_fake::Programme& programme : m_service.GuideDay(cid, day))
      served.insert(programme.title);

  std::vector<pvrhost::EpgRecord> entries;
  ASSERT_EQ(m_host.Guide(cid, now, now + 6 * 3600, entries), 0);
  // The add-on frees its titles when the request ends; the copies must still read as served.
  ASSERT_FALSE(entries.empty());
  for (const pvrhost::EpgRecord& entry : entries)
  {
    EXPECT_FALSE(entry.titleIsNull);
    // A set counts a title as 0 or 1, so this is a membership test. A copy that read freed memory
    // would not be expected to match a served title.
    EXPECT_EQ(served.count(entry.title), 1u) << entry.title;
    EXPECT_TRUE(entry.otherMembersZero);
  }
  EXPECT_TRUE(m_host.HandlesMatched());
}

// A login length in characters, without the terminating zero, and whether the service should see
// that value.
struct SettingSizeCase
{
  size_t length;
  bool arrives;
};

class SettingSizeTest : public HostTest, public ::testing::WithParamInterface<SettingSizeCase>
{
};

TEST_P(SettingSizeTest, AValueArrivesWholeOnlyWhenItFitsTheAddonsBuffer)
{
  const std::string login(GetParam().length, 'L');
  // Replaces the demo login that HostTest::SetUp stored. It has to come before Create, during
  // which the add-on asks for its settings.
  m_host.SetSetting("login", login);
  // The result is left unchecked, because the test is about what the sign-in request carried and
  // not about whether the service accepted it.
  m_host.Create();
  // Exact comparison: each setting is asked for once, login before password, even when the login
  // is too long.
  EXPECT_EQ(m_host.SettingsAsked(), (std::vector<std::string>{"login", "password"}));
  const std::vector<tavro_fake::Request> requests = m_service.Requests();
  const auto signIn = std::find_if(requests.begin(), requests.end(),
                                   [](const auto& r) { return r.function == "login"; });
  ASSERT_NE(signIn, requests.end());
  // A value that does not fit is expected to arrive as an empty login, not as its first 1023
  // characters.
  EXPECT_EQ(signIn->Param("login"), GetParam().arrives ? login : std::string());
}

// The limit lies between the first two cases: 1023 characters and a terminating zero take 1024
// bytes, while 1024 characters would need 1025. The generator turns a length into a test name such
// as Of1023Bytes.
INSTANTIATE_TEST_SUITE_P(Lengths, SettingSizeTest,
                         ::testing::Values(SettingSizeCase{1023, true},
                                           SettingSizeCase{1024, false},
                                           SettingSizeCase{5000, false}),
                         [](const auto& info)
                         { return "Of" + std::to_string(info.param.length) + "Bytes"; });

struct SimulationCase
{
  const char* name;
  pvrhost::Simulate simulate;
  std::vector<std::string> registrations;
};

class SimulationTest : public HostTest, public ::testing::WithParamInterface<SimulationCase>
{
};

// The library itself is loaded normally by HostTest::SetUp; the simulated fault acts during
// Create. The empty settings list shows that creation gives up before the add-on asks for its
// login.
TEST_P(SimulationTest, CreationFailsWithoutNotificationOrRequest)
{
  m_host.SetSimulation(GetParam().simulate);
  EXPECT_EQ(m_host.Create(), 6);
  EXPECT_EQ(m_host.RegistrationLog(), GetParam().registrations);
  EXPECT_TRUE(m_host.Notifications().empty());
  EXPECT_TRUE(m_host.SettingsAsked().empty());
  // Destroy runs before the service is checked, so a request sent while shutting down after a
  // failed creation would be caught too.
  m_host.Destroy();
  EXPECT_TRUE(m_service.Requests().empty());
}

using S = pvrhost::Simulate;
// The expected log shows how far creation got. With the add-on library or its function missing,
// nothing is registered. When the PVR side fails, the add-on registration made before it is
// undone. A refused add-on registration has nothing to undo.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SimulationTest,
    ::testing::Values(
        SimulationCase{"MissingAddonLibrary", S::MissingAddonLibrary, {}},
        SimulationCase{"MissingAddonFunction", S::MissingAddonFunction, {}},
        SimulationCase{
            "MissingPvrLibrary", S::MissingPvrLibrary, {"register addon", "unregister addon"}},
        SimulationCase{
            "MissingPvrFunction", S::MissingPvrFunction, {"register addon", "unregister addon"}},
        SimulationCase{"RefuseAddonRegistration", S::RefuseAddonRegistration, {"refuse addon"}},
        SimulationCase{"RefusePvrRegistration",
                       S::RefusePvrRegistration,
                       {"register addon", "refuse pvr", "unregister addon"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the simulated failures: both registrations succeed, and no unregister entry
// appears while the host is still created.
TEST_F(HostTest, WithoutSimulationBothLibrariesRegister)
{
  ASSERT_EQ(m_host.Create(), 0);
  EXPECT_EQ(m_host.RegistrationLog(), (std::vector<std::string>{"register addon", "register pvr"}));
}

TEST(HostLoadTest, AFileThatIsNoAddonIsRefusedWithOneLine)
{
  // The first path does not exist, so loading itself fails. The second names one of the host's own
  // callback libraries, which gets past loading but lacks the entry point, so the two cases reach
  // different messages.
  const struct
  {
    std::string path;
    std::string says;
  } cases[] = {
      {"/nonexistent/pvr.tavrotv.so", "cannot load"},
      {std::string(CALLBACK_ROOT) + "/host/addons/" XBMC_ADDON_LIBRARY_PATH,
       "no entry point get_addon"},
  };
  for (const auto& c : cases)
  {
    // A new host for each case, so a failed load cannot influence the next one.
    pvrhost::Host host;
    std::string error;
    EXPECT_FALSE(host.Load(c.path, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // The message must hold no line break, not even at its end.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}
} // namespace
