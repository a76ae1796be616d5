// The shipped library called from several host threads at once, as the media center calls it
// (its update, guide and player threads), while the service lets every session expire after a few
// requests. In the ThreadSanitizer build any data race ends the run.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "fake_data.h"
#include "service_fixture.h"

namespace
{
constexpr int kThreads = 8;
constexpr int kRounds = 12;
constexpr int kSessionRequests = 7;
constexpr long long kDay = 1393977600; // 5 March 2014, 00:00 UTC

// Holds each thread until all have come, then lets them go together, round after round.
class Barrier
{
public:
  explicit Barrier(int threads) : m_threads(threads) {}
  void Wait()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    const unsigned round = m_round;
    if (++m_waiting == m_threads)
    {
      m_waiting = 0;
      ++m_round;
      m_released.notify_all();
      return;
    }
    m_released.wait(lock, [&] { return m_round != round; });
  }

private:
  const int m_threads;
  int m_waiting = 0;
  unsigned m_round = 0;
  std::mutex m_mutex;
  std::condition_variable m_released;
};

// What the built-in catalogue gives the host.
struct Catalogue
{
  size_t tvChannels = 0;
  std::map<std::string, size_t> members; // by group name
  std::vector<int> ids;
};

Catalogue BuiltIn()
{
  Catalogue catalogue;
  for (const tavro_fake::Group& group : tavro_fake::BuiltInCatalogue())
    for (const tavro_fake::Channel& channel : group.channels)
    {
      catalogue.tvChannels += channel.isVideo ? 1 : 0;
      ++catalogue.members[group.name];
      catalogue.ids.push_back(channel.id);
    }
  return catalogue;
}

class ConcurrencyTest : public AddonTest
{
protected:
  void SetUp() override
  {
    AddonTest::SetUp();
    fake.SetGuideAnchor(kDay);
    CreateSignedIn();
    fake.ExpireSessionsAfter(kSessionRequests);
  }

  // One host thread: a catalogue question first, so that several threads find it empty together,
  // then channels, groups, members, guide and tuning in turn.
  void Serve(int thread)
  {
    while (!m_go.load())
      std::this_thread::yield();
    const char* address = nullptr; // the last address handed to this thread, and its text
    std::string text;
    for (int round = 0; round < kRounds; ++round)
    {
      if (address != nullptr)
      {
        ASSERT_EQ(text, address) << "changed before this thread tuned again";
      }
      const int channel = m_catalogue.ids[(thread * 7 + round) % m_catalogue.ids.size()];
      switch (round == 0 ? thread % 3 : (thread + round) % 5)
      {
      case 0:
        AskChannels();
        break;
      case 1:
        AskGroups();
        break;
      case 2:
        AskMembers(thread + round);
        break;
      case 3:
        AskGuide(channel);
        break;
      default:
        if (const char* tuned = host.StreamRaw(channel))
        {
          address = tuned;
          text = tuned;
          Keep(channel, text);
        }
      }
    }
  }

  void AskChannels()
  {
    std::vector<pvrhost::ChannelRecord> records;
    EXPECT_EQ(0, host.Channels(false, records));
    EXPECT_EQ(m_catalogue.tvChannels, records.size());
  }

  void AskGroups()
  {
    std::vector<pvrhost::GroupRecord> records;
    EXPECT_EQ(0, host.Groups(false, records));
    EXPECT_EQ(m_catalogue.members.size(), records.size());
  }

  void AskMembers(int pick)
  {
    auto group = m_catalogue.members.begin();
    std::advance(group, pick % m_catalogue.members.size());
    std::vector<pvrhost::MemberRecord> records;
    EXPECT_EQ(0, host.Members(group->first, records));
    EXPECT_EQ(group->second, records.size()) << group->first;
  }

  void AskGuide(int channel)
  {
    std::vector<pvrhost::EpgRecord> records;
    EXPECT_EQ(0, host.Guide(channel, kDay + 6 * 3600, kDay + 18 * 3600, records));
    for (const pvrhost::EpgRecord& record : records)
      EXPECT_EQ(static_cast<unsigned>(channel), record.channelNumber);
  }

  void Keep(int channel, const std::string& address)
  {
    // The fake's address for the channel with a fresh token of eight hex digits, and no more.
    const std::string prefix =
        "http://stream.tavro.tv:8080/live/" + std::to_string(channel) + "/index.ts?token=";
    const bool whole =
        address.size() == prefix.size() + 8 && address.rfind(prefix, 0) == 0 &&
        address.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
    EXPECT_TRUE(whole) << address;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_addresses.push_back(address);
  }

  const Catalogue m_catalogue = BuiltIn();
  std::atomic<bool> m_go{false};
  std::mutex m_mutex;
  std::vector<std::string> m_addresses;
};

TEST_F(ConcurrencyTest, ThreadsMixingEveryRequestWhileSessionsExpire)
{
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread)
    threads.emplace_back([this, thread] { Serve(thread); });
  m_go = true;
  for (std::thread& thread : threads)
    thread.join();

  EXPECT_EQ(1, fake.Count("channel_list")) << "the catalogue is fetched once";
  EXPECT_GT(fake.Count("login"), 0) << "the session was renewed";
  EXPECT_FALSE(m_addresses.empty());
  EXPECT_EQ(m_addresses.size(),
            std::set<std::string>(m_addresses.begin(), m_addresses.end()).size())
      << "every tuning got its own address";
  EXPECT_TRUE(host.HandlesMatched());
  EXPECT_EQ(0, host.StrayTransfers());

  fake.ClearRequests();
  host.Destroy();
  const std::vector<std::string> trail = Functions(fake);
  ASSERT_FALSE(trail.empty());
  EXPECT_EQ("logout", trail.back());
}
} // namespace

namespace
{
// Against a service that keeps one session per account, a second sign-in for one expiry ends the
// session that the first one got, and the threads that repeat their call with it get no address.
// Every round, all threads tune at the same moment; a session serves as many requests as there
// are threads, so that one sign-in per expiry carries every repeated call of the round.
class TuneTogetherTest : public AddonTest
{
protected:
  static constexpr int kTuneRounds = 40;

  void SetUp() override
  {
    AddonTest::SetUp();
    fake.KeepOneSessionPerAccount(true);
    CreateSignedIn();
    fake.ExpireSessionsAfter(kThreads);
  }

  void Tune(int thread)
  {
    for (int round = 0; round < kTuneRounds; ++round)
    {
      const int channel = m_ids[(thread + round) % m_ids.size()];
      m_barrier.Wait();
      const char* address = host.StreamRaw(channel);
      if (address == nullptr || *address == '\0')
        ++m_failed;
    }
  }

  const std::vector<int> m_ids = BuiltIn().ids;
  Barrier m_barrier{kThreads};
  std::atomic<int> m_failed{0};
};

TEST_F(TuneTogetherTest, ThreadsThatMeetOneExpirySignInOnceAndAllGetTheirAddress)
{
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread)
    threads.emplace_back([this, thread] { Tune(thread); });
  for (std::thread& thread : threads)
    thread.join();

  const int signIns = fake.Count("login");
  const int expiries = fake.SessionsExpired();
  RecordProperty("sign_ins", signIns);
  RecordProperty("expiries", expiries);
  RecordProperty("failed_tunes", m_failed.load());
  EXPECT_EQ(0, m_failed.load()) << "of " << kThreads * kTuneRounds << " tunes";
  EXPECT_GT(expiries, 0) << "sessions expired during the run";
  // The first sign-in, at creation, is not counted here: one sign-in per expiry met.
  EXPECT_LE(signIns, expiries);
}
} // namespace

namespace
{
// The account's password changed on the service and its sessions expired while the host's
// threads tune together, round after round: the one renewal is refused, and no thread signs in
// again after it, nor asks for an address once it is known.
class RefusedRenewalTest : public AddonTest
{
protected:
  static constexpr int kTuneRounds = 5;

  void SetUp() override
  {
    AddonTest::SetUp();
    CreateSignedIn();
    fake.AddAccount("demo", "changed");
    fake.ExpireSessions();
  }

  void Tune(int thread)
  {
    for (int round = 0; round < kTuneRounds; ++round)
    {
      m_barrier.Wait();
      if (host.StreamRaw(m_ids[(thread + round) % m_ids.size()]) != nullptr)
        ++m_tuned;
    }
  }

  const std::vector<int> m_ids = BuiltIn().ids;
  Barrier m_barrier{kThreads};
  std::atomic<int> m_tuned{0};
};

TEST_F(RefusedRenewalTest, ThreadsThatMeetARefusedRenewalSignInOnceAndAllFail)
{
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread)
    threads.emplace_back([this, thread] { Tune(thread); });
  for (std::thread& thread : threads)
    thread.join();

  EXPECT_EQ(0, m_tuned.load());
  EXPECT_EQ(1, fake.Count("login"));
  EXPECT_LE(fake.Count("get_url"), kThreads) << "only requests that left before the refusal";
  fake.ClearRequests();
  host.Destroy();
  EXPECT_TRUE(fake.Requests().empty()) << "the destroy signed out";
}
} // namespace
