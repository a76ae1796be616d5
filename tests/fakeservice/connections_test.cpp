// Connections kept open between requests: what the fake counts of them, the faults on a kept
// connection, the clients that it serves at once, and the idle connections that it closes.
#include "fake_fixture.h"
#include "raw_connection.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace tavro_fake_test
{
namespace
{

using tavro_fake::ConnectionCounts;
using tavro_fake::FakeService;
using tavro_fake::Fault;

const char* kSignIn = "login?login=demo&pass=demo";

class ConnectionsTest : public FakeServiceTest
{
protected:
  GetOptions Through() const
  {
    GetOptions options;
    options.proxy = fake.ProxyUrl();
    return options;
  }

  // Waits, at most 30 s, for the counts to show what the test waits for.
  template <typename Condition> ConnectionCounts AwaitCounts(Condition shown)
  {
    ConnectionCounts counts = fake.Connections();
    for (int tries = 0; tries < 3000 && !shown(counts); ++tries)
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      counts = fake.Connections();
    }
    return counts;
  }
};

TEST_F(ConnectionsTest, RequestsOnOneHandleShareAConnectionAndTheCountsStartAgainWhenCleared)
{
  KeptClient client(Through());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(client.Get(ApiUrl(kSignIn)).status, 200);
  ConnectionCounts counts = fake.Connections();
  EXPECT_EQ(counts.accepted, 1);
  EXPECT_EQ(counts.open, 1);
  EXPECT_EQ(counts.mostInFlight, 1);
  EXPECT_EQ(counts.inFlight, 0);
  EXPECT_EQ(counts.requestsPerConnection, std::vector<int>{3});

  fake.ClearRequests();
  EXPECT_EQ(client.Get(ApiUrl(kSignIn)).status, 200);
  counts = fake.Connections();
  EXPECT_EQ(counts.accepted, 0) << "the kept connection came before the clear";
  EXPECT_EQ(counts.requestsPerConnection, std::vector<int>{1});
  EXPECT_EQ(fake.Requests().size(), 1u);

  // Requests one after the other never overlap, on kept connections or new ones: an answer is
  // counted out before its last bytes leave.
  for (int i = 0; i < 5; ++i)
  {
    EXPECT_EQ(Call(kSignIn).status, 200);
    EXPECT_EQ(client.Get(ApiUrl(kSignIn)).status, 200);
  }
  counts = fake.Connections();
  EXPECT_EQ(counts.accepted, 5);
  EXPECT_EQ(counts.mostInFlight, 1);
  EXPECT_EQ(counts.inFlight, 0);
}

// Each fault answers one request; only a close or a reset ends the connection, and libcurl then
// opens a new one. Where a reused connection answered nothing, libcurl sends the request again
// on the new one, which then gets the service's own answer.
TEST_F(ConnectionsTest, AFaultOnAKeptConnectionAnswersOneRequestAndACloseOrResetEndsIt)
{
  const struct
  {
    Fault fault;
    CURLcode code;
    std::vector<int> requestsPerConnection; // of: a sign-in, the fault's, a sign-in
  } cases[] = {
      {Fault::RefuseConnection, CURLE_OK, {2, 2}},
      {Fault::ResetMidBody, CURLE_PARTIAL_FILE, {2, 1}},
      {Fault::HttpErrorHtml, CURLE_OK, {3}},
      {Fault::Redirect, CURLE_OK, {4}},
      {Fault::Stall, CURLE_OK, {3}},
      {Fault::HugeChunkedBody, CURLE_OK, {3}},
  };
  fake.SetStallSeconds(0);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.fault));
    fake.ClearRequests();
    KeptClient client(Through());
    EXPECT_EQ(client.Get(ApiUrl(kSignIn)).code, CURLE_OK);
    fake.ScriptFault("login", c.fault);
    const CURLcode code = client.Get(ApiUrl(kSignIn)).code;
    EXPECT_TRUE(code == c.code || (c.code == CURLE_PARTIAL_FILE && code == CURLE_RECV_ERROR))
        << code;
    const Reply after = client.Get(ApiUrl(kSignIn));
    EXPECT_TRUE(ParseJson(after.body).isMember("sid")) << after.body.substr(0, 100);
    const ConnectionCounts counts = fake.Connections();
    EXPECT_EQ(counts.accepted, static_cast<int>(c.requestsPerConnection.size()));
    EXPECT_EQ(counts.requestsPerConnection, c.requestsPerConnection);
  }
}

// More clients than a machine has cores, each with a request held open by a stall: every one is
// answered at once, on a connection of its own, and the stop ends them all.
TEST_F(ConnectionsTest, ServesEveryConnectionThatClientsHoldOpenAtOnce)
{
  constexpr int kClients = 20;
  // The fake's first answer comes alone: cpp-httplib, built without ThreadSanitizer, makes
  // statics of its own on first use, which ThreadSanitizer takes for a race when the first
  // requests come at once.
  EXPECT_EQ(Call(kSignIn).status, 200);
  fake.ClearRequests();
  fake.SetStallSeconds(120);
  fake.ScriptFaultAlways("login", Fault::Stall);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([this] { Get(ApiUrl(kSignIn), Through()); });
  const ConnectionCounts counts =
      AwaitCounts([](const ConnectionCounts& shown) { return shown.inFlight == kClients; });
  EXPECT_EQ(counts.inFlight, kClients);
  EXPECT_EQ(counts.mostInFlight, kClients);
  EXPECT_EQ(counts.accepted, kClients);
  fake.Stop();
  for (std::thread& client : clients)
    client.join();
  EXPECT_EQ(fake.Connections().inFlight, 0);
}

// An answer's head and the body whose length it announces go out in one write, as a web server
// sends them: apart, a sender that paces its packets spaces the body from the head. On loopback
// one write comes as one segment.
TEST_F(ConnectionsTest, AnAnswerOfAnnouncedLengthComesInOneSegment)
{
  RawConnection connection(fake.Port());
  if (!connection.DataSegmentsIn())
    GTEST_SKIP() << "the system tells no TCP_INFO of a socket (qemu-user does not)";
  for (const char* function : {kSignIn, kSignIn, "channel_list"})
  {
    SCOPED_TRACE(function);
    const unsigned before = connection.DataSegmentsIn().value_or(0);
    EXPECT_NE(connection.Get(function), 0);
    EXPECT_EQ(connection.DataSegmentsIn().value_or(0) - before, 1u);
  }
}

TEST_F(ConnectionsTest, ClosesIdleConnectionsWhenToldAndOnceIdleForTheirTime)
{
  KeptClient client(Through());
  EXPECT_EQ(client.Get(ApiUrl(kSignIn)).status, 200);
  fake.CloseIdleConnections();
  EXPECT_EQ(fake.Connections().open, 0) << "closed before CloseIdleConnections returned";
  EXPECT_EQ(client.Get(ApiUrl(kSignIn)).status, 200);
  EXPECT_EQ(fake.Connections().accepted, 2);

  fake.SetIdleTimeout(50);
  EXPECT_EQ(AwaitCounts([](const ConnectionCounts& shown) { return shown.open == 0; }).open, 0);
  EXPECT_EQ(client.Get(ApiUrl(kSignIn)).status, 200);
  EXPECT_EQ(fake.Connections().accepted, 3);
  EXPECT_EQ(fake.Connections().requestsPerConnection, (std::vector<int>{1, 1, 1}));

  // A stop does not wait for a kept connection's idle time: this one would wait for an hour.
  fake.SetIdleTimeout(3600 * 1000);
  EXPECT_EQ(client.Get(ApiUrl(kSignIn)).status, 200);
  fake.Stop();
  EXPECT_EQ(fake.Connections().open, 0);
}

} // namespace
} // namespace tavro_fake_test
