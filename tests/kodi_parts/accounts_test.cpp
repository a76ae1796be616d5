// Several accounts in one process: the settings that the first takes over from before accounts,
// the logins that the live ones hold, and two connections side by side over real HTTP to the
// fake service, one of which goes while the other lives on.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <unistd.h>

#include "TavroTV.h"
#include "connection.h"
#include "fake_service.h"
#include "login_claims.h"
#include "old_settings.h"
#include "proxy_route.h"

namespace
{
using namespace std::chrono_literals;
using tavro_kodi::Account;

TEST(OldSettings, ReadsTheLoginAndPasswordAsKodiWroteThem)
{
  const struct
  {
    const char* text;
    const char* login;
    const char* password;
  } cases[] = {
      // Kodi 20 and 21 write version 2; a setting never changed is written without its value.
      {R"(<settings version="2">
    <setting id="login">demo</setting>
    <setting id="password">s3cret</setting>
</settings>)",
       "demo", "s3cret"},
      {R"(<settings version="2"><setting id="login" default="true" /><setting id="password">p</setting></settings>)",
       "", "p"},
      // Version 1, of older Kodis.
      {R"(<settings><setting id="password" value="a&amp;b" /><setting id="login" value="x" /></settings>)",
       "x", "a&b"},
      // Entities, named and numbered, and a Cyrillic login.
      {R"(<settings version="2"><setting id="login">&#x41F;&#1088;&lt;&gt;</setting><setting id="password">&quot;&apos;&#65;</setting></settings>)",
       "Пр<>", "\"'A"},
      // An id that only ends like the wanted one, and a text that is not an entity.
      {R"(<settings version="2"><setting id="oldlogin">no</setting><setting id="login">a&b;c</setting></settings>)",
       "a&b;c", ""},
      {"", "", ""},
      {"<settings version=\"2\"><setting id=\"login\">cut", "", ""},
  };
  for (const auto& c : cases)
  {
    const Account read = tavro_kodi::ReadOldSettings(c.text);
    EXPECT_EQ(read.login, c.login) << c.text;
    EXPECT_EQ(read.password, c.password) << c.text;
  }
}

TEST(OldSettings, ReadsNoFileThatIsMissingOrPastItsBound)
{
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tavro-old-settings-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string kept = "<settings version=\"2\"><setting id=\"login\">demo</setting>";
  const auto write = [&](const char* name, std::size_t padding)
  {
    std::ofstream(folder / name) << kept << std::string(padding, ' ') << "</settings>";
    return (folder / name).string();
  };
  EXPECT_EQ(tavro_kodi::ReadOldSettingsFile(write("small.xml", 0)).login, "demo");
  EXPECT_EQ(
      tavro_kodi::ReadOldSettingsFile(write("large.xml", tavro_kodi::kMostOldSettingsBytes)).login,
      "");
  EXPECT_EQ(tavro_kodi::ReadOldSettingsFile((folder / "missing.xml").string()).login, "");
  std::filesystem::remove_all(folder);
}

TEST(LoginClaims, ALoginIsHeldByOneAccountAtATime)
{
  tavro_kodi::LoginClaims claims;
  const int home = 0, homeAnew = 0, cottage = 0;
  EXPECT_EQ(claims.Claim("demo", 1, &home, "Home"), std::nullopt);
  EXPECT_EQ(claims.Claim("demo", 1, &homeAnew, "Home"), std::nullopt) << "an account made anew";
  EXPECT_EQ(claims.Claim("demo", 2, &cottage, "Cottage"), "Home");
  EXPECT_EQ(claims.Claim("Demo", 2, &cottage, "Cottage"), std::nullopt);
  claims.Release(&cottage);
  claims.Release(&home);
  EXPECT_EQ(claims.Claim("demo", 2, &cottage, "Cottage"), "Home") << "the account made anew";
  claims.Release(&homeAnew);
  EXPECT_EQ(claims.Claim("demo", 2, &cottage, "Cottage"), std::nullopt);

  // The claim that lives with an instance.
  tavro_kodi::LoginClaims live;
  {
    const tavro_kodi::LoginClaim first(live, "two", 1, "Home");
    try
    {
      const tavro_kodi::LoginClaim second(live, "two", 2, "Cottage");
      ADD_FAILURE() << "a login claimed twice";
    }
    catch (const tavro_kodi::LoginClaim::Taken& taken)
    {
      EXPECT_EQ(taken.by, "Home");
    }
  }
  EXPECT_NO_THROW(tavro_kodi::LoginClaim(live, "two", 2, "Cottage"))
      << "a claim outlived its holder";
}

// Two accounts, each with a catalogue of its own, on a service that keeps one session per
// account: each connection signs in once and gets its own channels, and one that goes signs out
// its own session alone, while the other's calls go on.
TEST(TwoAccounts, EachHasItsOwnConnectionAndOneGoesAlone)
{
  tavro_fake::FakeService fake;
  fake.ClearAccounts();
  fake.AddAccount("demo", "demo");
  fake.AddAccount("two", "two");
  fake.KeepOneSessionPerAccount(true);
  fake.SetCatalogue(
      R"({"groups":[{"name":"A","channels":[{"id":"101","name":"One","is_video":1}]}]})");
  fake.SetAccountCatalogue(
      "two", R"({"groups":[{"name":"B","channels":[{"id":"501","name":"Five","is_video":1}]}]})");
  fake.Start();
  test_support::RouteRequestsTo(fake.ProxyUrl());

  std::mutex mutex;
  std::condition_variable told;
  std::set<std::string> tried; // the logins whose first catalogue was tried
  const auto connect = [&](const std::string& login)
  {
    auto connection = std::make_unique<tavro_kodi::Connection>(
        login, login,
        [&, login](tavro_kodi::ConnectionEvent event, tavro::Failure)
        {
          const std::lock_guard<std::mutex> lock(mutex);
          if (event == tavro_kodi::ConnectionEvent::CatalogueTried)
            tried.insert(login);
          told.notify_all();
        });
    connection->Start();
    return connection;
  };
  const auto triedBy = [&](std::size_t logins)
  {
    std::unique_lock<std::mutex> lock(mutex);
    return told.wait_for(lock, 60s, [&] { return tried.size() == logins; });
  };
  // The second starts once the first has its catalogue: ThreadSanitizer reports the fake's very
  // first two requests at once inside cpp-httplib's own library, which is built without it.
  auto home = connect("demo");
  ASSERT_TRUE(triedBy(1));
  auto cottage = connect("two");
  ASSERT_TRUE(triedBy(2));
  const auto firstId = [](tavro_kodi::Connection& connection)
  {
    const std::shared_ptr<TavroTV> client = connection.Client();
    if (!client)
      return 0;
    const auto channels = client->CachedChannelList();
    return channels.value.empty() ? 0 : channels.value[0].Id;
  };
  EXPECT_EQ(firstId(*home), 101);
  EXPECT_EQ(firstId(*cottage), 501);
  EXPECT_EQ(fake.Count("login"), 2);

  home.reset();
  EXPECT_EQ(fake.Count("logout"), 1);
  const std::shared_ptr<TavroTV> client = cottage->Client();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->GetUrl(501).failure, tavro::Failure::None);
  EXPECT_EQ(fake.Count("login"), 2) << "the account that stayed had to sign in again";
}
} // namespace
