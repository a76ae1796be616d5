// The Kodi front end's connection: its sign-in and background tries on a thread of its own, cut
// at once when it goes, over real HTTP to the fake service with the shipped time bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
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

  std::unique_ptr<Connection> Connect(const char* password = "demo")
  {
    auto connection = std::make_unique<Connection>("demo", password,
                                                   [this](ConnectionEvent event, Failure failure)
                                                   {
                                                     const std::lock_guard<std::mutex> lock(mutex);
                                                     events.push_back({event, failure});
                                                     reported.notify_all();
                                                   });
    connection->Start();
    return connection;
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
  const auto deadline = std::chrono::steady_clock::now() + kGuard;
  while (fake.Count("login") == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(fake.Count("login"), 1);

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
  ASSERT_TRUE(Reported(ConnectionEvent::SignedIn));
  const auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, ConnectionEvent::NotSignedIn);
  EXPECT_EQ(events[0].second, Failure::HttpError);
  EXPECT_NE(connection->Client(), nullptr);
  EXPECT_EQ(fake.Count("login"), 2);
}

TEST_F(ConnectionTest, ARefusalIsNotTriedAgain)
{
  auto connection = Connect("wrong");
  ASSERT_TRUE(Reported(ConnectionEvent::Refused));
  EXPECT_EQ(connection->Client(), nullptr);
  connection.reset(); // joins the thread: whatever it would have tried has been tried
  EXPECT_EQ(fake.Count("login"), 1);
}

// While the service is known to be out, the client is withheld, so that a call fails without an
// exchange; the connection's own tries find the service again.
TEST_F(ConnectionTest, AServiceOutIsFoundAgainInTheBackground)
{
  auto connection = Connect();
  ASSERT_TRUE(Reported(ConnectionEvent::SignedIn));
  fake.StopListening();
  connection->Note(Failure::Unreachable);
  ASSERT_TRUE(Reported(ConnectionEvent::ServiceOut));
  EXPECT_EQ(connection->Client(), nullptr);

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

// A catalogue that failed is fetched again in the background until it holds channels.
TEST_F(ConnectionTest, AFailedCatalogueIsFetchedAgain)
{
  auto connection = Connect();
  ASSERT_TRUE(Reported(ConnectionEvent::SignedIn));
  fake.ScriptFault("channel_list", Fault::HttpErrorHtml);
  fake.Script("channel_list", R"({"groups":[]})");
  EXPECT_TRUE(connection->FetchCatalogueAgain());
  EXPECT_FALSE(connection->FetchCatalogueAgain()) << "already asked";
  ASSERT_TRUE(Reported(ConnectionEvent::CatalogueBack));
  EXPECT_EQ(fake.Count("channel_list"), 3);
  EXPECT_FALSE(connection->Client()->GetChannelList().value.empty());
}
} // namespace
