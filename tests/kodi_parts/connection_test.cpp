// The Kodi front end's connection: its sign-in and background tries on a thread of its own, cut
// at once when it goes, over real HTTP to the fake service with the shipped time bounds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TavroTV.h"
#include "connection.h"
#include "fake_service.h"
#include "proxy_route.h"

namespace
{
using namespace std::chrono_literals;
using tavro::Failure;
using tavro_fake::Fault;
using tavro_kodi::Connection;
using tavro_kodi::ConnectionEvent;
using tavro_kodi::Needs;

// A guard against a hang, never a timing: every wait here ends far sooner when all is well.
constexpr auto kGuard = 60s;

// The fake service, and a connection to it that records what its thread reports.
class ConnectionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fake.Start();
    test_support::RouteRequestsTo(fake.ProxyUrl());
  }

  std::unique_ptr<Connection> Connect(const char* password = "demo",
                                      std::chrono::milliseconds startWait = kGuard)
  {
    auto connection = std::make_unique<Connection>(
        "demo", password,
        [this](ConnectionEvent event, Failure failure)
        {
          const std::lock_guard<std::mutex> lock(mutex);
          events.push_back({event, failure});
          reported.notify_all();
        },
        startWait);
    connection->Start();
    return connection;
  }

  // Waits until the fake has seen a request of the function; false when the guard ran out.
  bool Reached(const char* function)
  {
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    while (fake.Count(function) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    return fake.Count(function) > 0;
  }

  // Waits until the connection has reported the event; false when the guard ran out.
  bool Reported(ConnectionEvent event)
  {
    std::unique_lock<std::mutex> lock(mutex);
    return reported.wait_for(lock, kGuard,
                             [&]
                             {
                               for (const auto& seen : events)
                                 if (seen.first == event)
                                   return true;
                               return false;
                             });
  }

  std::vector<std::pair<ConnectionEvent, Failure>> Events()
  {
    const std::lock_guard<std::mutex> lock(mutex);
    return events;
  }

  tavro_fake::FakeService fake;
  std::mutex mutex;
  std::condition_variable reported;
  std::vector<std::pair<ConnectionEvent, Failure>> events;
};

// A sign-in whose answer trickles, too fast to count as stalled, lasts its whole bound of 30 s;
// going does not wait for it, and no session that it may have opened is signed out.
TEST_F(ConnectionTest, GoingCutsASignInThatTrickles)
{
  fake.SetTrickle(20, 100);
  fake.ScriptFaultAlways("login", Fault::Trickle);
  auto connection = Connect();
  ASSERT_TRUE(Reached("login"));
  ASSERT_EQ(fake.Count("login"), 1);
  EXPECT_EQ(connection->Absence(), Failure::NoSession);

  // The destroy runs aside, so that a destroy that waits the sign-in out fails the test instead
  // of holding it: the guard is a third of the sign-in's bound.
  auto gone = std::async(std::launch::async, [&] { connection.reset(); });
  ASSERT_EQ(gone.wait_for(10s), std::future_status::ready)
      << "the destroy waited for the trickling sign-in";
  EXPECT_TRUE(Events().empty()) << "a cut sign-in was reported";
  EXPECT_EQ(fake.Count("logout"), 0);
}

// A busy service's JSON at the sign-in is no refusal: the sign-in is tried again until it passes.
TEST_F(ConnectionTest, ABusySignInIsTriedAgain)
{
  fake.Script("login", R"({"message":"Service Unavailable"})", 503);
  auto connection = Connect();
  ASSERT_TRUE(Reported(ConnectionEvent::CatalogueTried));
  const auto events = Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].first, ConnectionEvent::NotSignedIn);
  EXPECT_EQ(events[0].second, Failure::HttpError);
  EXPECT_EQ(events[1].first, ConnectionEvent::SignedIn);
  EXPECT_NE(connection->Client(), nullptr);
  EXPECT_EQ(connection->Absence(), Failure::None);
  EXPECT_EQ(fake.Count("login"), 2);
}

TEST_F(ConnectionTest, ARefusalIsNotTriedAgain)
{
  auto connection = Connect("wrong");
  ASSERT_TRUE(Reported(ConnectionEvent::Refused));
  EXPECT_EQ(connection->Client(), nullptr);
  EXPECT_EQ(connection->Absence(), Failure::Refused);
  connection.reset(); // joins the thread: whatever it would have tried has been tried
  EXPECT_EQ(fake.Count("login"), 1);
}

// While the service is known to be out, the client is withheld, so that a call fails without an
// exchange; the connection's own tries find the service again.
TEST_F(ConnectionTest, AServiceOutIsFoundAgainInTheBackground)
{
  auto connection = Connect();
  ASSERT_TRUE(Reported(ConnectionEvent::CatalogueTried));
  fake.StopListening();
  connection->Note(Failure::Unreachable);
  ASSERT_TRUE(Reported(ConnectionEvent::ServiceOut));
  EXPECT_EQ(connection->Client(), nullptr);
  EXPECT_EQ(connection->Absence(), Failure::Unreachable);

  fake.ClearRequests();
  fake.ResumeListening();
  ASSERT_TRUE(Reported(ConnectionEvent::ServiceBack));
  EXPECT_NE(connection->Client(), nullptr);
  EXPECT_TRUE(fake.Requests().empty()) << "a try of the connection sent a request";

  // An HTTP error or a slow answer is no service out.
  for (const Failure failure : {Failure::HttpError, Failure::PastTime, Failure::ServiceError})
    connection->Note(failure);
  EXPECT_NE(connection->Client(), nullptr);
}

// A catalogue that failed, first right after the sign-in, is fetched again in the background until
// it holds channels.
TEST_F(ConnectionTest, AFailedCatalogueIsFetchedAgain)
{
  fake.ScriptFault("channel_list", Fault::HttpErrorHtml);
  fake.Script("channel_list", R"({"groups":[]})");
  auto connection = Connect();
  ASSERT_TRUE(Reported(ConnectionEvent::CatalogueBack));
  const std::vector<std::pair<ConnectionEvent, Failure>> expected{
      {ConnectionEvent::SignedIn, Failure::None},
      {ConnectionEvent::CatalogueFailed, Failure::HttpError},
      {ConnectionEvent::CatalogueTried, Failure::HttpError},
      {ConnectionEvent::CatalogueFailed, Failure::None}, // an answer without channels
      {ConnectionEvent::CatalogueBack, Failure::None}};
  EXPECT_EQ(Events(), expected);
  EXPECT_EQ(fake.Count("channel_list"), 3);
  EXPECT_FALSE(connection->Client()->CachedChannelList().value.empty());
}

TEST(RetryWait, GrowsWithEachFailureInARowAndSettles)
{
  const struct
  {
    unsigned failures;
    int seconds;
  } table[] = {{0, 0},  {1, 1},  {2, 2},   {3, 4},   {4, 8},    {5, 15},
               {6, 30}, {7, 60}, {8, 120}, {9, 180}, {10, 180}, {1000, 180}};
  for (const auto& row : table)
    EXPECT_EQ(tavro_kodi::RetryWait(row.failures).count(), row.seconds) << row.failures;
}

// A catalogue answer that broke off, or an error page, is an answer fault: the catalogue is asked
// for again after its own waits, with no outage told and no sign-in again.
TEST_F(ConnectionTest, ACatalogueAnswerThatFailsIsNoOutage)
{
  const struct
  {
    Fault fault;
    Failure told;
  } table[] = {{Fault::RefuseConnection, Failure::BrokeOff},
               {Fault::ResetMidBody, Failure::BrokeOff},
               {Fault::HttpErrorHtml, Failure::HttpError}};
  for (const auto& row : table)
  {
    SCOPED_TRACE(tavro::Describe(row.told));
    fake.ClearRequests();
    fake.ScriptFaultAlways("channel_list", row.fault);
    auto connection = Connect();
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    while (fake.Count("channel_list") < 3 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    connection.reset();
    ASSERT_EQ(fake.Count("channel_list"), 3) << "the catalogue was not tried again by itself";
    EXPECT_EQ(fake.Count("login"), 1);
    for (const auto& [event, failure] : Events())
    {
      EXPECT_NE(event, ConnectionEvent::ServiceOut);
      EXPECT_TRUE(event != ConnectionEvent::CatalogueFailed || failure == row.told);
    }
    fake.ClearScripts();
    const std::lock_guard<std::mutex> lock(mutex);
    events.clear();
  }
}

// Connects refused while the catalogue is tried again: one outage, told once, then the service
// back and its channels.
TEST_F(ConnectionTest, AnOutageIsToldOnce)
{
  // An error page, which libcurl does not send again as it does a request that a kept
  // connection closed on: the catalogue is then tried again, and meets the refused connects.
  fake.ScriptFault("channel_list", Fault::HttpErrorHtml);
  auto connection = Connect();
  ASSERT_TRUE(Reported(ConnectionEvent::CatalogueTried));
  fake.StopListening();
  ASSERT_TRUE(Reported(ConnectionEvent::ServiceOut));
  EXPECT_EQ(connection->Client(), nullptr);
  fake.ResumeListening();
  ASSERT_TRUE(Reported(ConnectionEvent::CatalogueBack));
  std::vector<ConnectionEvent> told;
  for (const auto& seen : Events())
    if (seen.first == ConnectionEvent::ServiceOut || seen.first == ConnectionEvent::ServiceBack ||
        seen.first == ConnectionEvent::CatalogueBack)
      told.push_back(seen.first);
  const std::vector<ConnectionEvent> expected{
      ConnectionEvent::ServiceOut, ConnectionEvent::ServiceBack, ConnectionEvent::CatalogueBack};
  EXPECT_EQ(told, expected);
  EXPECT_EQ(fake.Count("login"), 1);
  EXPECT_EQ(fake.Count("channel_list"), 2) << "the refused connects reached no one";
}

// The password changed on the service's site, and its sessions expired: the renewal that a call
// meets is refused, told once, and nothing is sent again.
TEST_F(ConnectionTest, ARefusedRenewalEndsEveryTry)
{
  auto connection = Connect();
  ASSERT_TRUE(Reported(ConnectionEvent::CatalogueTried));
  fake.AddAccount("demo", "changed");
  fake.ExpireSessions();
  const std::shared_ptr<TavroTV> client = connection->ClientFor(Needs::SignIn);
  ASSERT_NE(client, nullptr);
  const tavro::Outcome<StreamAddress> address = client->GetUrl(101);
  ASSERT_EQ(address.failure, Failure::Refused);
  connection->Note(address.failure);
  ASSERT_TRUE(Reported(ConnectionEvent::Refused));
  EXPECT_EQ(connection->ClientFor(Needs::SignIn), nullptr);
  EXPECT_EQ(connection->Absence(), Failure::Refused);
  EXPECT_EQ(connection->ClientFor(Needs::Catalogue), nullptr);
  connection->Note(Failure::Unreachable); // no outage of a connection that tries nothing
  connection->Wake();
  connection.reset(); // joins the thread: whatever it would have tried has been tried
  EXPECT_EQ(fake.Count("login"), 2);
  EXPECT_EQ(fake.Count("logout"), 0);
  int refusals = 0;
  for (const auto& seen : Events())
  {
    refusals += seen.first == ConnectionEvent::Refused;
    EXPECT_NE(seen.first, ConnectionEvent::ServiceOut);
  }
  EXPECT_EQ(refusals, 1);
}

// Outages that calls note, each found back by the connection's thread, while other calls take the
// client: the events come in order, so that the last one told is the state that holds.
TEST_F(ConnectionTest, TheLastEventToldIsTheState)
{
  auto connection = Connect();
  ASSERT_TRUE(Reported(ConnectionEvent::CatalogueTried));
  std::atomic<bool> done{false};
  auto calls = std::async(std::launch::async,
                          [&]
                          {
                            while (!done)
                              connection->ClientFor(Needs::SignIn);
                          });
  const int rounds = 300;
  int wrong = 0;
  for (int round = 1; round <= rounds; ++round)
  {
    connection->Note(Failure::Unreachable);
    std::unique_lock<std::mutex> lock(mutex);
    const auto backs = [&]
    {
      int count = 0;
      for (const auto& seen : events)
        count += seen.first == ConnectionEvent::ServiceBack;
      return count;
    };
    ASSERT_TRUE(reported.wait_for(lock, kGuard, [&] { return backs() >= round; }));
    lock.unlock();
    // The thread tells ServiceBack after the client serves again; nothing is told after it.
    if (connection->Client() == nullptr || Events().back().first != ConnectionEvent::ServiceBack)
      ++wrong;
  }
  done = true;
  calls.wait();
  EXPECT_EQ(wrong, 0) << "rounds whose last event was not the state";
  int outs = 0;
  for (const auto& seen : Events())
    outs += seen.first == ConnectionEvent::ServiceOut;
  EXPECT_EQ(outs, rounds) << "an outage told more than once, or not at all";
}

// The system woke: the connection tries the service at once, a connect when nothing else is due.
TEST_F(ConnectionTest, AWakeTriesTheServiceAtOnce)
{
  auto connection = Connect();
  ASSERT_TRUE(Reported(ConnectionEvent::CatalogueTried));
  const int accepted = fake.Connections().accepted;
  connection->Wake();
  const auto deadline = std::chrono::steady_clock::now() + kGuard;
  while (fake.Connections().accepted == accepted && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(fake.Connections().accepted, accepted + 1);
  EXPECT_TRUE(fake.Requests().size() == 2u) << "the connect sent a request";
  EXPECT_NE(connection->Client(), nullptr);
}

// The connection's thread shows by its name among Kodi's threads, in gdb and in top.
TEST_F(ConnectionTest, TheThreadIsNamed)
{
  auto connection = Connect();
  ASSERT_TRUE(Reported(ConnectionEvent::CatalogueTried));
  int named = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
  {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    named += name == "tavro-connect";
  }
  EXPECT_EQ(named, 1);
}

// Kodi's first calls come while the sign-in is still under way. Each call runs aside with a guard,
// far below the waits of a connection made with the guard's own start wait, so that a call that
// waits out a deadline fails the test.
TEST_F(ConnectionTest, CallsDuringTheStartWaitForWhatTheyNeedUntilTheDeadline)
{
  const struct
  {
    const char* what;
    const char* delayed; // the function whose answer comes late
    int delayMilliseconds;
    const char* password;
    std::chrono::milliseconds startWait;
    Needs needs;
    bool answered; // the call gets the client
  } cases[] = {
      {"a catalogue call, during a late sign-in", "login", 600, "demo", kGuard, Needs::Catalogue,
       true},
      {"a guide call, during a late sign-in", "login", 600, "demo", kGuard, Needs::SignIn, true},
      {"a catalogue call, past the deadline", "login", 3000, "demo", 100ms, Needs::Catalogue,
       false},
      {"a catalogue call, during a refused sign-in", "login", 600, "wrong", kGuard,
       Needs::Catalogue, false},
      // The first catalogue's transfer outlasts the guard: a call that waited for it would fail.
      {"a catalogue call, past the deadline, during the first catalogue", "channel_list", 30000,
       "demo", 100ms, Needs::Catalogue, false},
      {"a guide call, during the first catalogue", "channel_list", 30000, "demo", kGuard,
       Needs::SignIn, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    fake.ClearRequests();
    fake.SetDelay(c.delayed, c.delayMilliseconds);
    auto connection = Connect(c.password, c.startWait);
    ASSERT_TRUE(Reached(c.delayed));
    auto call = std::async(std::launch::async, [&] { return connection->ClientFor(c.needs); });
    ASSERT_EQ(call.wait_for(10s), std::future_status::ready) << "the call waited out a deadline";
    const std::shared_ptr<TavroTV> client = call.get();
    EXPECT_EQ(client != nullptr, c.answered);
    if (c.needs == Needs::Catalogue)
    {
      EXPECT_EQ(connection->CatalogueCallFailed(), !c.answered);
      EXPECT_FALSE(connection->CatalogueCallFailed()) << "asking clears it";
    }
    if (client && c.needs == Needs::Catalogue)
    {
      // The call found the catalogue that the connection's thread fetched.
      EXPECT_FALSE(client->GetChannelList().value.empty());
      EXPECT_EQ(fake.Count("channel_list"), 1);
    }
    connection.reset(); // cuts a first catalogue that is still under way
    fake.SetDelay(c.delayed, 0);
    const std::lock_guard<std::mutex> lock(mutex);
    events.clear();
  }
}

// Kodi's call waits for a sign-in that answers late; the destroy does not wait for either.
TEST_F(ConnectionTest, GoingCutsTheWaitOfACallDuringTheStart)
{
  fake.SetDelay("login", 60000);
  auto connection = Connect();
  Connection* const waited = connection.get();
  std::promise<void> calling;
  auto call = std::async(std::launch::async,
                         [&]
                         {
                           calling.set_value();
                           return waited->ClientFor(Needs::Catalogue);
                         });
  calling.get_future().wait();
  ASSERT_TRUE(Reached("login"));
  auto gone = std::async(std::launch::async, [&] { connection.reset(); });
  ASSERT_EQ(gone.wait_for(10s), std::future_status::ready) << "the destroy waited for the start";
  ASSERT_EQ(call.wait_for(10s), std::future_status::ready) << "the call's wait was not cut";
  EXPECT_EQ(call.get(), nullptr);
}
} // namespace

// An account that does not sign in (no login yet, or one that another account holds) keeps a
// connection that is never started: its calls get no client at once, not at the start's
// deadline, and nothing is sent.
TEST_F(ConnectionTest, ACallOfAConnectionNeverStartedGetsNoClientAtOnce)
{
  Connection connection(
      "demo", "demo", [](ConnectionEvent, Failure) {}, kGuard);
  auto call = std::async(std::launch::async,
                         [&] { return connection.ClientFor(Needs::Catalogue) == nullptr; });
  ASSERT_EQ(call.wait_for(10s), std::future_status::ready) << "the call waited for the start";
  EXPECT_TRUE(call.get());
  EXPECT_EQ(fake.Requests().size(), 0u);
}
