// Tuning in: the channel's current stream address, asked of the service every time.
#include <cstring>

#include "service_fixture.h"

namespace
{
class StreamTest : public AddonTest
{
protected:
  // Creates the add-on for each test and drops the sign-in, so the counts and the last request
  // belong to the tuning alone.
  void SetUp() override
  {
    AddonTest::SetUp();
    CreateSignedIn();
  }
  // The address is pasted into the JSON as it stands, so it must hold no quotes or backslashes.
  void ScriptUrl(const std::string& url) { fake.Script("get_url", R"({"url":")" + url + R"("})"); }
};

TEST_F(StreamTest, TheServiceAddressBecomesAPlainHttpAddress)
{
  // Whatever stands before "://" gives way to http, and the address ends at the first space after
  // it, which drops the player options. A space before "://" does not cut it, as the third case
  // shows, and text without "://" leaves just http.
  const std::pair<const char*, const char*> cases[] = {
      {"http/ts://stream.tavro.tv:8080/live/7/index.ts",
       "http://stream.tavro.tv:8080/live/7/index.ts"},
      {"http/ts://s.tv/live/7?token=1 :http-caching=1000 :no-reconnect",
       "http://s.tv/live/7?token=1"},
      {"ab cdef://s.tv/7 :x", "http://s.tv/7"},
      {"abc", "http"},
  };
  for (const auto& [service, player] : cases)
  {
    ScriptUrl(service);
    EXPECT_EQ(player, host.Stream(7).value_or("(null)")) << service;
  }
}

TEST_F(StreamTest, NoAddressGivesANullPointer)
{
  // In turn: an error, an empty address, none, an array in place of the text, an array in place of
  // the object, JSON without its closing brace, and an empty body.
  const char* const answers[] = {R"({"error":{"code":404,"message":"No such channel"}})",
                                 R"({"url":""})",
                                 R"({"other":"x"})",
                                 R"({"url":["http/ts://s.tv/1"]})",
                                 R"(["http/ts://s.tv/1"])",
                                 R"({"url":"http/ts://s.tv/1")",
                                 ""};
  for (const char* answer : answers)
  {
    fake.Script("get_url", answer);
    EXPECT_EQ(nullptr, host.StreamRaw(7)) << answer;
  }
  fake.ScriptFault("get_url", tavro_fake::Fault::HttpErrorHtml);
  EXPECT_EQ(nullptr, host.StreamRaw(7));
}

// The account's password changed on the service while the add-on ran, and its session expired:
// the one renewal is refused, and no tuning after it signs in again or asks for an address.
TEST_F(StreamTest, ARefusedRenewalEndsTheSignIns)
{
  fake.AddAccount("demo", "changed");
  fake.ExpireSessions();
  for (int tune = 1; tune <= 5; ++tune)
    EXPECT_EQ(nullptr, host.StreamRaw(101)) << tune;
  EXPECT_EQ((std::vector<std::string>{"get_url", "login"}), Functions(fake));
  host.Destroy();
  EXPECT_EQ(2u, fake.Requests().size()) << "the destroy signed out";
}

TEST_F(StreamTest, TheChannelIdGoesOutInDecimal)
{
  // Ids of zero and below are passed on as they are; it is left to the service to refuse them.
  for (int id : {42, -1, 0})
  {
    ScriptUrl("http/ts://s.tv/x");
    host.Stream(id);
    EXPECT_EQ("cid=" + std::to_string(id), fake.Requests().back().rawQuery);
  }
}

TEST_F(StreamTest, TheLastAddressIsKeptButAFailureIsNeverAnsweredWithIt)
{
  ScriptUrl("http/ts://s.tv/A");
  const char* first = host.StreamRaw(1);
  ASSERT_NE(nullptr, first);
  EXPECT_STREQ("http://s.tv/A", first);

  // The first pointer is not read again from here on: a later success may replace the text behind
  // it.
  ScriptUrl("http/ts://s.tv/B");
  const char* second = host.StreamRaw(2);
  ASSERT_NE(nullptr, second);
  EXPECT_STREQ("http://s.tv/B", second);

  fake.Script("get_url", R"({"error":{"code":404}})");
  EXPECT_EQ(nullptr, host.StreamRaw(3));
  // A failed tuning must therefore return null without touching the kept address.
  EXPECT_STREQ("http://s.tv/B", second) << "the address handed out stays valid after a failure";
}

TEST_F(StreamTest, EveryTuningAsksTheServiceAgain)
{
  const auto first = host.Stream(101);
  const auto second = host.Stream(101);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second) << "the fake hands out a new token every time";
  EXPECT_EQ(0u, first->rfind("http://", 0));
  EXPECT_EQ(std::string::npos, first->find(' '));
  EXPECT_EQ(2, fake.Count("get_url"));
}

// Built on AddonTest because StreamTest's SetUp would already have created the add-on, and the
// first check needs the state before creation.
TEST_F(AddonTest, NoStreamOutsideACreatedAddon)
{
  EXPECT_EQ(nullptr, host.StreamRaw(101));
  ASSERT_EQ(0, host.Create());
  host.Destroy();
  // Clears the login and logout of the short life above, so the last check shows that the tuning
  // after Destroy sent nothing.
  fake.ClearRequests();
  EXPECT_EQ(nullptr, host.StreamRaw(101));
  EXPECT_TRUE(fake.Requests().empty());
}
} // namespace
