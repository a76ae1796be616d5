// A whole session run as a user runs the demo: the fake service and pvr-host as processes.
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>
#include <set>

#include "fake_data.h"
#include "fake_service.h"
#include "processes.h"

namespace
{
const std::string kAddon = TAVRO_ADDON_PATH;

std::vector<std::string> Session(const std::string& password, std::vector<std::string> options)
{
  std::vector<std::string> args = {"--addon",    kAddon,      "--setting",
                                   "login=demo", "--setting", "password=" + password};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("session");
  return args;
}

bool HasLine(const std::string& text, const std::string& start)
{
  for (const std::string& line : e2e::Lines(text))
    if (line.rfind(start, 0) == 0)
      return true;
  return false;
}

// Whether the epg requests counted are those that the span asks for: each channel's UTC dates
// from that of the start through that of the span's last second, all at once (a date without
// guide ends the channel's guide there, but the dates after it were asked with it), and the date
// before for a channel whose first programme of the start's date begins after the start, as it
// does soon after midnight. A run across midnight UTC asks for the dates of either end.
bool AsksTheSpansDates(int requests, size_t channels, long long before, long long after,
                       long long span)
{
  constexpr long long kDay = 86400;
  const auto dates = [span](long long now)
  { return static_cast<int>((now + span - 1) / kDay - now / kDay + 1); };
  const int fewest = static_cast<int>(channels) * std::min(dates(before), dates(after));
  const int most = static_cast<int>(channels) * (std::max(dates(before), dates(after)) + 1);
  return requests >= fewest && requests <= most;
}

TEST(SessionTest, RunsAsTheDemoAndAsksForEachThingOnce)
{
  const long long anchor = std::time(nullptr);
  e2e::FakeCommand fake({"--anchor", std::to_string(anchor)});
  ASSERT_GT(fake.Port(), 0);
  constexpr long long kSpan = 3 * 86400;
  const long long before = std::time(nullptr);
  const e2e::Finished run =
      e2e::RunPvrHost(Session("demo", {"--span", "3d"}), e2e::ThroughProxy(fake.ProxyUrl()));
  const long long after = std::time(nullptr);
  const std::string log = fake.Stop();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "nothing is drawn when stderr is no terminal";

  // A channel of two groups is listed under each: listings and channels differ.
  std::set<int> ids;
  std::set<int> tvIds;
  std::set<int> radioIds;
  size_t tv = 0;
  size_t radio = 0;
  const tavro_fake::Channel* firstTv = nullptr;
  for (const tavro_fake::Group& group : tavro_fake::BuiltInCatalogue())
    for (const tavro_fake::Channel& channel : group.channels)
    {
      ids.insert(channel.id);
      (channel.isVideo ? tvIds : radioIds).insert(channel.id);
      (channel.isVideo ? tv : radio) += 1;
      if (channel.isVideo && firstTv == nullptr)
        firstTv = &channel;
    }
  ASSERT_NE(firstTv, nullptr);
  ASSERT_GT(tv, tvIds.size()) << "the catalogue lists a channel in two groups";
  const size_t groups = tavro_fake::BuiltInCatalogue().size();
  for (const std::string& line :
       {std::string("sign-in: ok"),
        "channels: " + std::to_string(tvIds.size()) + " TV, " + std::to_string(radioIds.size()) +
            " radio",
        "listings: " + std::to_string(tv) + " TV, " + std::to_string(radio) + " radio",
        "groups: " + std::to_string(groups) + " TV, 0 radio", std::string("channels by group:"),
        std::string("guide of the next 3 hours"),
        "stream of channel " + std::to_string(firstTv->id) + " " + firstTv->name + ": http://",
        std::string("destroyed: the add-on signed out")})
    EXPECT_TRUE(HasLine(run.out, line)) << line << "\n" << run.out;
  EXPECT_TRUE(HasLine(run.out, "guide: ")) << run.out;
  EXPECT_TRUE(HasLine(run.out, std::to_string(tavro_fake::kMissingDayChannel) + " ")) << run.out;

  const std::map<std::string, int> counts = e2e::RequestCounts(log);
  EXPECT_EQ(counts.at("login"), 1);
  EXPECT_EQ(counts.at("channel_list"), 1);
  EXPECT_EQ(counts.at("get_url"), 1);
  EXPECT_EQ(counts.at("logout"), 1);
  EXPECT_TRUE(AsksTheSpansDates(counts.at("epg"), ids.size(), before, after, kSpan))
      << counts.at("epg");
  // The missing day's channel is asked for every date of the span as the others are.
  int missingDayRequests = 0;
  const std::string missing = "epg cid=" + std::to_string(tavro_fake::kMissingDayChannel) + " ";
  for (const std::string& line : e2e::Lines(log))
    missingDayRequests += line.rfind(missing, 0) == 0 ? 1 : 0;
  EXPECT_TRUE(AsksTheSpansDates(missingDayRequests, 1, before, after, kSpan)) << log;
}

// Each failure that a person can act on comes as one line and an exit status of its own.
TEST(SessionTest, FailuresGiveOneLineAndTheirStatus)
{
  e2e::FakeCommand fake;
  ASSERT_GT(fake.Port(), 0);
  // A proxy address may carry credentials of its own; they are never shown either.
  const std::string unused = "http://proxyuser:proxysecret@127.0.0.1:" +
                             std::to_string(tavro_fake::FakeService::UnusedLoopbackPort());
  std::vector<std::string> missingAddon = Session("demo", {});
  missingAddon[1] = "/nonexistent/pvr.tavrotv.so";
  std::vector<std::string> notAnAddon = Session("demo", {});
  notAnAddon[1] = NOT_AN_ADDON_PATH;
  const struct
  {
    std::vector<std::string> args;
    std::string proxy;
    int status;
    std::string message;
  } cases[] = {
      {missingAddon, fake.ProxyUrl(), 1, "no add-on at /nonexistent/pvr.tavrotv.so"},
      {notAnAddon, fake.ProxyUrl(), 1, "has no entry point get_addon"},
      {Session("demo", {}), unused, 3, "cannot reach the Tavro TV service at "},
      {Session("wrong", {}), fake.ProxyUrl(), 4, "the Tavro TV service refused the sign-in"},
      {Session("demo", {"--span", "soon"}), fake.ProxyUrl(), 2, "--span takes a length"},
  };
  for (const auto& c : cases)
  {
    const e2e::Finished run = e2e::RunPvrHost(c.args, e2e::ThroughProxy(c.proxy));
    EXPECT_EQ(run.status, c.status) << c.message << ": " << run.err;
    ASSERT_EQ(e2e::Lines(run.err).size(), 1u) << c.message << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("wrong"), std::string::npos) << "no password in " << run.err;
    EXPECT_EQ(run.err.find("proxysecret"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.message;
  }
  const std::map<std::string, int> counts = e2e::RequestCounts(fake.Stop());
  EXPECT_EQ(counts.at("login"), 1) << "only the refused sign-in reached the service";
  EXPECT_EQ(counts.count("channel_list"), 0u);
}

TEST(SessionTest, TuningAChannelOutsideTheCatalogueStopsBeforeAnyStream)
{
  e2e::FakeCommand fake;
  ASSERT_GT(fake.Port(), 0);
  const e2e::Finished run =
      e2e::RunPvrHost(Session("demo", {"--tune", "999999"}), e2e::ThroughProxy(fake.ProxyUrl()));
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err, "pvr-host: --tune 999999: the catalogue has no such channel\n");
  EXPECT_EQ(run.out, "");
  const std::map<std::string, int> counts = e2e::RequestCounts(fake.Stop());
  EXPECT_EQ(counts.count("get_url"), 0u);
  EXPECT_EQ(counts.count("epg"), 0u) << "the guide waits for a channel that can be tuned";
  EXPECT_EQ(counts.at("logout"), 1) << "the add-on is destroyed before the host ends";
}
} // namespace
