// Endurance: many create/destroy cycles and many calls in one session leave no open descriptor
// behind (and, in the sanitize build, no leak for LeakSanitizer to report at exit).
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "fault_cases.h"
#include "service_fixture.h"

namespace
{
constexpr int kHosts = 10;
constexpr int kCyclesPerHost = 100;
constexpr int kMixedCalls = 10000;

bool IsServerSide(int fd, int port)
{
  sockaddr_in local{};
  socklen_t size = sizeof local;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0 &&
         local.sin_family == AF_INET && ntohs(local.sin_port) == port;
}

// The process's open descriptors, without the fake's own sockets: the fake closes its side of a
// connection on its own threads, whenever it gets to it.
int OpenDescriptors(int fakePort)
{
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr)
    return -1;
  while (const dirent* entry = readdir(dir))
  {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] != '.' && fd != dirfd(dir) && !IsServerSide(fd, fakePort))
      ++count;
  }
  closedir(dir);
  return count;
}

// The open descriptors once they have settled at `before` or fewer, or after 5 s: a thread that
// libcurl's resolver started may close its own a moment after the handle that started it.
int SettledDescriptors(int before, int fakePort)
{
  int count = OpenDescriptors(fakePort);
  for (int tries = 0; count > before && tries < 500; ++tries)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = OpenDescriptors(fakePort);
  }
  return count;
}

class Endurance : public AddonTest
{
protected:
  void SetUp() override
  {
    AddonTest::SetUp();
    fake.SetGuideAnchor(kGuideDay);
    // A first sign-in and out, so that what libcurl sets up once for the process is counted
    // in the first figure already.
    ASSERT_EQ(0, host.Create());
    host.Destroy();
    fake.ClearRequests();
  }
};

TEST_F(Endurance, CreateAndDestroyOverAndOverLeavesNothingOpen)
{
  const int before = OpenDescriptors(fake.Port());
  for (int round = 0; round < kHosts; ++round)
  {
    pvrhost::Host fresh; // the library is loaded and unloaded again every round
    std::string error;
    ASSERT_TRUE(fresh.Load(TAVRO_ADDON_PATH, error)) << error;
    fresh.SetSetting("login", "demo");
    fresh.SetSetting("password", "demo");
    for (int cycle = 0; cycle < kCyclesPerHost; ++cycle)
    {
      ASSERT_EQ(0, fresh.Create()) << "round " << round << ", cycle " << cycle;
      fresh.Destroy();
    }
  }
  EXPECT_EQ(before, SettledDescriptors(before, fake.Port()));
  EXPECT_EQ(0, fake.LiveSessions()) << "every session signed out";
  EXPECT_EQ(2 * kHosts * kCyclesPerHost, static_cast<int>(fake.Requests().size()));
}

// One session serves every kind of call, renews itself now and then, and meets a broken
// answer now and then; every call still gives what the service offered.
TEST_F(Endurance, ManyMixedCallsInOneSessionLeaveNothingOpen)
{
  ASSERT_EQ(0, host.Create());
  fake.ExpireSessionsAfter(97);
  const int channel = GuideChannel();
  const std::string group = tavro_fake::BuiltInCatalogue().at(0).name;
  const tavro_fake::Fault faults[] = {tavro_fake::Fault::ResetMidBody,
                                      tavro_fake::Fault::HttpErrorHtml,
                                      tavro_fake::Fault::RefuseConnection};
  const int before = OpenDescriptors(fake.Port());
  std::vector<pvrhost::ChannelRecord> channels;
  std::vector<pvrhost::GroupRecord> groups;
  std::vector<pvrhost::MemberRecord> members;
  std::vector<pvrhost::EpgRecord> guide;
  for (int call = 0; call < kMixedCalls; ++call)
  {
    const bool broken = call % 50 == 7;
    switch (call % 8)
    {
    case 0:
      ASSERT_GT(host.ChannelsAmount(), 0) << call;
      break;
    case 1:
      ASSERT_EQ(0, host.Channels(call % 16 == 1, channels));
      ASSERT_FALSE(channels.empty()) << call;
      break;
    case 2:
      ASSERT_GT(host.GroupsAmount(), 0) << call;
      break;
    case 3:
      ASSERT_EQ(0, host.Groups(false, groups));
      ASSERT_EQ(0, host.Members(group, members));
      ASSERT_FALSE(members.empty()) << call;
      break;
    case 4:
    case 5:
      ASSERT_EQ(0, host.Guide(channel, kWindowStart, kWindowEnd, guide));
      ASSERT_FALSE(guide.empty()) << call;
      break;
    default:
      if (broken)
      {
        // On a fresh connection, where a close without reply is not asked again.
        fake.CloseIdleConnections();
        fake.ScriptFault("get_url", faults[call % std::size(faults)]);
      }
      ASSERT_EQ(!broken, host.Stream(channel).has_value()) << call;
    }
  }
  EXPECT_EQ(before, SettledDescriptors(before, fake.Port()));
  EXPECT_GT(fake.Count("login"), 1) << "the session was renewed along the way";
}
} // namespace
