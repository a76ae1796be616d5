// The add-on's lifecycle in the test host: creation, the settings, refusals and destruction.
#include "service_fixture.h"

namespace
{
using Names = std::vector<std::string>;
using pvrhost::Simulate;

// The fixture's SetUp has already stored demo/demo, an account the fake accepts, so creation here
// can succeed without further setup.
TEST_F(AddonTest, CreationSignsInWithTheSettingsAndDestructionSignsOut)
{
  ASSERT_EQ(0, host.Create());
  // The vector comparison fixes the order as well as the names: login is asked for first, the
  // password second, and nothing else.
  EXPECT_EQ((Names{"login", "password"}), host.SettingsAsked());
  EXPECT_TRUE(host.Notifications().empty());
  EXPECT_EQ(0, host.Status());
  host.Destroy();
  const auto requests = fake.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("login=demo&pass=demo", requests[0].rawQuery);
  EXPECT_EQ("logout", requests[1].function);
  // rfind with position 0 can match only at the very start, so a result of 0 means the cookie
  // begins with this name and anything else gives npos.
  EXPECT_EQ(0u, requests[1].cookie.rfind("TAVROSID=", 0));
  host.Destroy();
  EXPECT_EQ(2u, fake.Requests().size()) << "a second destroy does nothing";
  EXPECT_EQ(0, host.Status());
}

// A failed creation must hold no session, so the Destroy that follows it sends no logout and the
// one login stays the only request.
TEST_F(AddonTest, ARefusedSignInTellsTheUserAndLeavesNothingToSignOut)
{
  host.SetSetting("password", "wrong");
  EXPECT_EQ(6, host.Create());
  ASSERT_EQ(1u, host.Notifications().size());
  EXPECT_EQ(2, host.Notifications()[0].type);
  EXPECT_EQ("Login to Tavro TV failed.", host.Notifications()[0].text);
  host.Destroy();
  EXPECT_EQ((Names{"login"}), Functions(fake));
  EXPECT_EQ(0, host.Status());
}

TEST_F(AddonTest, MissingSettingsAreSentEmpty)
{
  struct Case
  {
    bool login, password;
    const char* query;
  };
  // The login text left in the buffer is never taken for a missing password.
  const Case cases[] = {{false, false, "login=&pass="}, {true, false, "login=demo&pass="}};
  for (const Case& c : cases)
  {
    // Both settings go first in every round, because SetUp and the round before may have left
    // values behind that would hide a missing one.
    host.RemoveSetting("login");
    host.RemoveSetting("password");
    if (c.login)
      host.SetSetting("login", "demo");
    host.ClearNotifications();
    fake.ClearRequests();
    EXPECT_EQ(6, host.Create()) << c.query;
    // Stops the test before the index below reads an empty list; one request also shows that empty
    // credentials are still sent to the service rather than refused locally.
    ASSERT_EQ(1u, fake.Requests().size());
    EXPECT_EQ(c.query, fake.Requests()[0].rawQuery);
    EXPECT_EQ(1u, host.Notifications().size());
  }
}

// The media center copies a setting whole into the add-on's buffer: a password far longer than
// anyone types arrives whole, and the sign-in sends it.
TEST_F(AddonTest, ALongSettingValueArrivesWhole)
{
  // 1023 characters and their terminator fill 1024 bytes exactly, 1024 is the first length to go
  // past that, and 5000 lies far beyond it.
  for (const size_t length : {1023, 1024, 5000})
  {
    const std::string password(length, 'x');
    // The fake must know the long password, so a value cut short on the way would also fail the
    // sign-in.
    fake.AddAccount("demo", password);
    host.SetSetting("password", password);
    // Drops the login and logout of the round before, so that the first request below is this
    // round's sign-in.
    fake.ClearRequests();
    ASSERT_EQ(0, host.Create()) << length;
    EXPECT_EQ(password, fake.Requests()[0].Param("pass")) << length;
    host.Destroy();
  }
}

// Each simulation breaks a different step of binding to the host: a library, a function in it, or
// a registration.
TEST_F(AddonTest, AHostThatCannotBeBoundEndsCreationQuietly)
{
  const Simulate simulations[] = {
      Simulate::MissingAddonLibrary,     Simulate::MissingPvrLibrary,
      Simulate::MissingAddonFunction,    Simulate::MissingPvrFunction,
      Simulate::RefuseAddonRegistration, Simulate::RefusePvrRegistration};
  for (Simulate simulation : simulations)
  {
    host.SetSimulation(simulation);
    EXPECT_EQ(6, host.Create()) << static_cast<int>(simulation);
    // Destroy and a channel query must both be harmless after a failed creation: the query reports
    // 0 and leaves the list empty.
    host.Destroy();
    std::vector<pvrhost::ChannelRecord> channels;
    EXPECT_EQ(0, host.Channels(false, channels));
    EXPECT_TRUE(channels.empty());
  }
  // Nothing is cleared between the rounds, so these two checks cover all six failures together: no
  // message and no sign-in attempt.
  EXPECT_TRUE(host.Notifications().empty());
  EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(AddonTest, ARefusedPvrRegistrationUndoesTheAddonRegistration)
{
  // The add-on registration succeeds before the PVR one is refused, so it is the only one left to
  // undo; the log shows no PVR unregistration.
  host.SetSimulation(Simulate::RefusePvrRegistration);
  EXPECT_EQ(6, host.Create());
  EXPECT_EQ((Names{"register addon", "refuse pvr", "unregister addon"}), host.RegistrationLog());
}

TEST_F(AddonTest, DestroyEndsTheRegistrationsAddonHelperFirstThenSignsOut)
{
  ASSERT_EQ(0, host.Create());
  // The sign-out arrives while the host is inside ADDON_Destroy, blocked on it.
  size_t registrationsAtLogout = 0;
  // The callback writes to a local of this test by reference, so it must be taken off again before
  // the test body ends, as the fake outlives that local.
  fake.SetRequestLog(
      [&](const tavro_fake::Request& request, std::size_t)
      {
        if (request.function == "logout")
          registrationsAtLogout = host.RegistrationLog().size();
      });
  host.Destroy();
  fake.SetRequestLog(nullptr);
  EXPECT_EQ((Names{"register addon", "register pvr", "unregister addon", "unregister pvr"}),
            host.RegistrationLog());
  // Four entries are the two registrations and the two unregistrations, so the helpers were
  // already gone when the logout came in.
  EXPECT_EQ(4u, registrationsAtLogout) << "the service client goes after both helpers";
}

// The changed password is accepted with 0 but not used: a renewal still signs in with the
// credentials taken at creation.
TEST_F(AddonTest, ChangedSettingsReachTheServiceOnlyThroughANewCreation)
{
  CreateSignedIn();
  const char* newPassword = "changed";
  EXPECT_EQ(0, host.SetSetting_Addon("password", newPassword));
  // Expiry forces a sign-in without a new creation. Request 0 is then the call that failed and
  // request 1 the renewal, whose password shows which credentials the client holds.
  fake.ExpireSessions();
  std::vector<pvrhost::ChannelRecord> channels;
  host.Channels(false, channels);
  ASSERT_GE(fake.Requests().size(), 2u);
  EXPECT_EQ("demo", fake.Requests()[1].Param("pass"));
  EXPECT_FALSE(channels.empty());
}

TEST_F(AddonTest, TheAddonOffersNoSettings)
{
  EXPECT_FALSE(host.HasSettings());
  // A recognisable non-null value is put in place so that a write through the pointer, even of
  // null, would show.
  void* place = reinterpret_cast<void*>(0x5a5a5a5a);
  EXPECT_EQ(0u, host.GetSettings(&place));
  EXPECT_EQ(reinterpret_cast<void*>(0x5a5a5a5a), place);
}

// Three rounds on one loaded library: each must start from a clean state and pair its login with
// exactly one logout.
TEST_F(AddonTest, CreateAndDestroyRepeat)
{
  for (int round = 0; round < 3; ++round)
  {
    ASSERT_EQ(0, host.Create());
    host.Destroy();
  }
  EXPECT_EQ((Names{"login", "logout", "login", "logout", "login", "logout"}), Functions(fake));
}
} // namespace
