// pvr-host's recording proxy in this process, between libcurl and the fake service: requests
// from many threads at once, each kept whole and numbered in arrival order, what the client
// gets is what the service sent, failures included, and the service sees the client's own
// connections.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "fake_service.h"
#include "http_get.h"
#include "proxy_route.h"
#include "record_proxy.h"
#include "recording_dir.h"
#include "replay.h"
#include "request_target.h"
#include "temp_folder.h"

namespace
{
using tavro_fake::FakeService;
using tavro_fake_test::ApiUrl;
using tavro_fake_test::Get;
using tavro_fake_test::KeptClient;
using tavro_fake_test::Reply;
using tavro_recording::Exchange;

std::vector<Exchange> Recorded(const std::string& dir)
{
  std::vector<Exchange> exchanges;
  std::string error;
  EXPECT_TRUE(tavro_recording::ReadRecording(dir, exchanges, error)) << error;
  return exchanges;
}

// The proxy as the add-on reaches it: through the http_proxy that it set.
Reply Through(const std::string& functionAndQuery, const char* cookie = nullptr)
{
  tavro_fake_test::GetOptions options;
  options.proxy = std::getenv("http_proxy");
  options.cookie = cookie;
  return Get(ApiUrl(functionAndQuery), options);
}

class RecordProxyTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fake.Start();
    test_support::RouteRequestsTo(fake.ProxyUrl());
  }
  // A fresh recording folder, removed with the test.
  std::string NewDir()
  {
    const std::string dir = temp.Inside("recording_" + std::to_string(++serial));
    std::string error;
    EXPECT_TRUE(tavro_recording::PrepareRecordingDir(dir, error)) << error;
    return dir;
  }
  FakeService fake;
  test_support::TempFolder temp{"record-proxy"};
  int serial = 0;
};

TEST_F(RecordProxyTest, KeepsEveryExchangeOfConcurrentRequestsInArrivalOrder)
{
  constexpr int kThreads = 8;
  constexpr int kEach = 6;
  const std::string dir = NewDir();
  std::map<std::string, std::string> answers; // "cid/day" -> the body the client got
  std::string sid;
  {
    pvrhost_cli::RecordingProxy proxy(dir);
    const std::string handed = std::getenv("http_proxy");
    const std::string prefix = "http://pvr-host:";
    const std::string suffix = "@127.0.0.1:" + std::to_string(proxy.Port());
    ASSERT_EQ(handed.size(), prefix.size() + 32 + suffix.size()) << handed;
    const std::string token = handed.substr(prefix.size(), 32);
    EXPECT_EQ(handed.substr(0, prefix.size()), prefix);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << handed;
    EXPECT_EQ(handed.substr(prefix.size() + 32), suffix);
    const Reply login = Through("login?login=demo&pass=demo");
    sid = login.body.substr(login.body.find("\"sid\":\"") + 7, 18);
    sid = sid.substr(0, sid.find('"'));
    ASSERT_FALSE(sid.empty()) << login.body;
    const std::string cookie = "TAVROSID=" + sid;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back(
          [&, t]
          {
            for (int i = 0; i < kEach; ++i)
            {
              const std::string query =
                  "cid=101&day=" + std::to_string(10 + t) + "0" + std::to_string(1 + i) + "26";
              const Reply reply = Through("epg?" + query, cookie.c_str());
              std::lock_guard<std::mutex> lock(mutex);
              answers[query] = reply.body;
            }
          });
    for (std::thread& thread : threads)
      thread.join();
  }
  EXPECT_EQ(std::string(std::getenv("http_proxy")), fake.ProxyUrl()) << "the route is given back";

  const std::vector<Exchange> exchanges = Recorded(dir);
  ASSERT_EQ(exchanges.size(), 1u + kThreads * kEach);
  std::set<std::string> seen;
  for (size_t i = 0; i < exchanges.size(); ++i)
  {
    const Exchange& e = exchanges[i];
    EXPECT_EQ(e.number, static_cast<int>(i) + 1);
    EXPECT_EQ(tavro_recording::ExchangeJson(e).find(sid), std::string::npos) << e.number;
    if (i == 0)
      continue;
    ASSERT_EQ(e.function, "epg");
    ASSERT_EQ(e.params.size(), 2u);
    const std::string query = "cid=" + e.params[0].second + "&day=" + e.params[1].second;
    EXPECT_EQ(e.body, answers[query]) << query;
    EXPECT_EQ(e.cookie, "TAVROSID=RECORDED-SESSION-1");
    seen.insert(query);
  }
  EXPECT_EQ(seen.size(), answers.size());
  // The recording never stood in the way of the session: the fake saw the live id.
  EXPECT_EQ(fake.Requests().back().cookie, "TAVROSID=" + sid);
}

TEST_F(RecordProxyTest, PassesOnWhatTheServiceSentAndKeepsAFailureAsSuch)
{
  const std::string dir = NewDir();
  Reply redirected, errorPage, refused;
  {
    pvrhost_cli::RecordingProxy proxy(dir);
    fake.ScriptFault("channel_list", tavro_fake::Fault::Redirect);
    fake.ScriptFault("epg", tavro_fake::Fault::HttpErrorHtml);
    fake.Script("channel_list", R"({"groups":[]})");
    redirected = Through("channel_list");
    errorPage = Through("epg?cid=1&day=010126");
    fake.StopListening();
    refused = Through("get_url?cid=101");
    fake.ResumeListening();
  }
  EXPECT_EQ(redirected.status, 200);
  EXPECT_EQ(redirected.redirects, 1);
  EXPECT_EQ(redirected.body, R"({"groups":[]})");
  EXPECT_EQ(errorPage.status, 500);
  EXPECT_EQ(errorPage.contentType, "text/html");
  EXPECT_NE(errorPage.body.find("Internal Server Error"), std::string::npos);
  // An upstream that cannot be reached leaves the client an empty body, as a failed connection.
  EXPECT_EQ(refused.body, "");

  const std::vector<Exchange> exchanges = Recorded(dir);
  ASSERT_EQ(exchanges.size(), 4u);
  EXPECT_EQ(exchanges[0].status, 302);
  EXPECT_EQ(exchanges[0].location, "/v2.0/json/redirected/channel_list");
  EXPECT_EQ(exchanges[1].function, "redirected/channel_list");
  EXPECT_EQ(exchanges[2].status, 500);
  EXPECT_EQ(exchanges[2].contentType, "text/html");
  EXPECT_EQ(exchanges[2].body, errorPage.body);
  EXPECT_EQ(exchanges[3].function, "get_url");
  EXPECT_EQ(exchanges[3].status, 0);
  EXPECT_FALSE(exchanges[3].error.empty());
}
// The session id in a sign-in's answer.
std::string SessionOf(const Reply& login)
{
  const size_t at = login.body.find("\"sid\":\"");
  return at == std::string::npos ? ""
                                 : login.body.substr(at + 7, login.body.find('"', at + 7) - at - 7);
}

// A request as a client sends it to the replay.
Exchange Request(const std::string& functionAndQuery, const std::string& cookie)
{
  Exchange request;
  tavro_recording::ReadTarget("/v2.0/json/" + functionAndQuery, request);
  request.cookie = cookie;
  return request;
}

// A libcurl handle that keeps its connection to the proxy, as the add-on's do.
tavro_fake_test::GetOptions ToTheProxy()
{
  tavro_fake_test::GetOptions options;
  options.proxy = std::getenv("http_proxy");
  return options;
}

const std::string kSignIn = ApiUrl("login?login=demo&pass=demo");

// The requests that come on one connection to the proxy go on one connection upstream, and each
// connection to the proxy has its own, however their requests interleave. The proxy stops while
// the client still holds its connections open.
TEST_F(RecordProxyTest, KeepsOneUpstreamConnectionForEachConnectionOfTheClient)
{
  std::unique_ptr<KeptClient> first, second;
  {
    pvrhost_cli::RecordingProxy proxy("");
    first = std::make_unique<KeptClient>(ToTheProxy());
    second = std::make_unique<KeptClient>(ToTheProxy());
    for (KeptClient* client : {first.get(), second.get(), first.get(), second.get()})
      EXPECT_NE(client->Get(kSignIn).body.find("\"sid\""), std::string::npos);
  }
  const tavro_fake::ConnectionCounts counts = fake.Connections();
  EXPECT_EQ(counts.accepted, 2);
  EXPECT_EQ(counts.requestsPerConnection, (std::vector<int>{2, 2}));
}

// Whatever ended the connection upstream, the service closing it while idle or an exchange that
// failed or was cut, the next request on the same connection to the proxy is served whole on a
// fresh one.
TEST_F(RecordProxyTest, AnUpstreamConnectionThatEndedCostsTheNextRequestNothing)
{
  struct Case
  {
    const char* name;
    std::function<void(FakeService&, KeptClient&)> end;
    std::vector<int> requestsPerConnection;
  };
  const auto faulty = [](tavro_fake::Fault fault)
  {
    return [fault](FakeService& service, KeptClient& client)
    {
      service.ScriptFault("channel_list", fault);
      client.Get(ApiUrl("channel_list"));
    };
  };
  const std::vector<Case> cases = {
      {"closed while idle",
       [](FakeService& service, KeptClient&) { service.CloseIdleConnections(); },
       {1, 1}},
      // libcurl asks once more, on a fresh connection, when a kept one closes with no answer.
      {"closed with no answer", faulty(tavro_fake::Fault::RefuseConnection), {2, 2}},
      {"cut mid-answer", faulty(tavro_fake::Fault::ResetMidBody), {2, 1}},
      {"an answer past the bound",
       [](FakeService& service, KeptClient& client)
       {
         service.Script("channel_list", std::string(8 * 1024 * 1024 + 1, ' ') + "{}");
         client.Get(ApiUrl("channel_list"));
       },
       {2, 1}},
  };
  for (const Case& c : cases)
  {
    const std::string dir = NewDir();
    fake.ClearRequests();
    {
      pvrhost_cli::RecordingProxy proxy(dir);
      KeptClient client(ToTheProxy());
      ASSERT_EQ(client.Get(kSignIn).status, 200) << c.name;
      c.end(fake, client);
      const Reply next = client.Get(kSignIn);
      EXPECT_EQ(next.status, 200) << c.name;
      EXPECT_NE(next.body.find("\"sid\""), std::string::npos) << c.name << ": " << next.body;
    }
    const tavro_fake::ConnectionCounts counts = fake.Connections();
    EXPECT_EQ(counts.accepted, static_cast<int>(c.requestsPerConnection.size())) << c.name;
    EXPECT_EQ(counts.requestsPerConnection, c.requestsPerConnection) << c.name;
    const std::vector<Exchange> exchanges = Recorded(dir);
    ASSERT_FALSE(exchanges.empty()) << c.name;
    EXPECT_EQ(exchanges.back().status, 200) << c.name;
    EXPECT_EQ(exchanges.back().error, "") << c.name;
  }
}

// A session that the service ended mid-recording, and its renewal: each session keeps a stand-in
// of its own, and the replay serves a client that renews as the recorded one did the same
// answers, while one that goes on with the old session gets the service's code 11.
TEST_F(RecordProxyTest, KeepsAStandInForEachSessionAndItsReplayCatchesTheOldOne)
{
  const std::string dir = NewDir();
  fake.ExpireSessionsAfter(1);
  std::vector<std::string> live;
  std::string first, second;
  {
    pvrhost_cli::RecordingProxy proxy(dir);
    first = SessionOf(Through("login?login=demo&pass=demo"));
    live.push_back(Through("epg?cid=101&day=010126", ("TAVROSID=" + first).c_str()).body);
    live.push_back(Through("epg?cid=101&day=020126", ("TAVROSID=" + first).c_str()).body);
    second = SessionOf(Through("login?login=demo&pass=demo"));
    live.push_back(Through("epg?cid=101&day=020126", ("TAVROSID=" + second).c_str()).body);
  }
  ASSERT_FALSE(first.empty());
  ASSERT_NE(first, second);
  ASSERT_NE(live[1].find("\"code\":11"), std::string::npos) << live[1];
  const std::vector<Exchange> exchanges = Recorded(dir);
  ASSERT_EQ(exchanges.size(), 5u);
  const std::vector<std::optional<std::string>> cookies = {
      std::nullopt, "TAVROSID=RECORDED-SESSION-1", "TAVROSID=RECORDED-SESSION-1", std::nullopt,
      "TAVROSID=RECORDED-SESSION-2"};
  for (size_t i = 0; i < exchanges.size(); ++i)
    EXPECT_EQ(exchanges[i].cookie, cookies[i]) << i;
  EXPECT_NE(exchanges[3].body.find("RECORDED-SESSION-2"), std::string::npos) << exchanges[3].body;

  struct Step
  {
    const char* request;
    const char* cookie; // the stand-in it carries
    int live; // the live answer it gets; -1: code 11 from the replay itself; -2: a sign-in's
  };
  struct Client
  {
    const char* name;
    std::vector<Step> steps;
  };
  const std::string login = "login?login=any&pass=thing";
  const std::vector<Client> clients = {
      {"a client that renews",
       {{login.c_str(), "", -2},
        {"epg?cid=101&day=010126", "TAVROSID=RECORDED-SESSION-1", 0},
        {"epg?cid=101&day=020126", "TAVROSID=RECORDED-SESSION-1", 1},
        {login.c_str(), "", -2},
        {"epg?cid=101&day=020126", "TAVROSID=RECORDED-SESSION-2", 2}}},
      {"a client that keeps the old session after the renewal",
       {{login.c_str(), "", -2},
        {"epg?cid=101&day=020126", "TAVROSID=RECORDED-SESSION-1", 1},
        {login.c_str(), "", -2},
        {"epg?cid=101&day=020126", "TAVROSID=RECORDED-SESSION-1", -1},
        {"epg?cid=101&day=020126", "TAVROSID=RECORDED-SESSION-1; TAVROSID=RECORDED-SESSION-2", 2}}},
      {"a client that never renews",
       {{login.c_str(), "", -2},
        {"epg?cid=101&day=020126", "TAVROSID=RECORDED-SESSION-1", 1},
        {"epg?cid=101&day=020126", "TAVROSID=RECORDED-SESSION-1", -1}}},
  };
  for (const Client& client : clients)
  {
    tavro_fake::Replay replay(exchanges);
    int step = 0;
    for (const Step& s : client.steps)
    {
      const Exchange* answer = replay.Answer(Request(s.request, s.cookie));
      ASSERT_NE(answer, nullptr) << client.name << ", step " << step;
      EXPECT_EQ(replay.IsSessionRefusal(answer), s.live == -1) << client.name << ", " << step;
      if (s.live == -1)
      {
        EXPECT_NE(answer->body.find("\"code\":11"), std::string::npos) << answer->body;
      }
      else if (s.live >= 0)
      {
        EXPECT_EQ(answer->body, live[static_cast<size_t>(s.live)]) << client.name << ", " << step;
      }
      ++step;
    }
  }
}

// With no proxy before it, or for a host that no_proxy names, the proxy sends the request
// straight to the host it names, as libcurl would have; the route is given back afterwards.
TEST_F(RecordProxyTest, GoesStraightToTheHostWhenNoProxyStoodInTheWay)
{
  const std::string host = "http://127.0.0.1:" + std::to_string(fake.Port());
  const std::string unreachable =
      "http://127.0.0.1:" + std::to_string(FakeService::UnusedLoopbackPort());
  struct Route
  {
    const char* name;
    std::string proxy; // empty: none
    const char* noProxy;
  };
  for (const Route& route :
       {Route{"no proxy", "", nullptr}, Route{"no_proxy names the host", unreachable, "127.0.0.1"}})
  {
    test_support::RouteRequestsTo(route.proxy);
    if (route.proxy.empty())
      unsetenv("http_proxy");
    if (route.noProxy != nullptr)
      setenv("no_proxy", route.noProxy, 1);
    const std::string dir = NewDir();
    Reply login;
    {
      pvrhost_cli::RecordingProxy proxy(dir);
      tavro_fake_test::GetOptions options;
      options.proxy = std::getenv("http_proxy");
      login = Get(host + "/v2.0/json/login?login=demo&pass=demo", options);
    }
    EXPECT_EQ(std::getenv("http_proxy") == nullptr, route.proxy.empty()) << route.name;
    EXPECT_EQ(route.noProxy == nullptr, std::getenv("no_proxy") == nullptr) << route.name;
    EXPECT_NE(login.body.find("\"sid\""), std::string::npos) << route.name << login.body;
    ASSERT_FALSE(fake.Requests().empty()) << route.name;
    EXPECT_EQ(fake.Requests().back().target, "/v2.0/json/login?login=demo&pass=demo")
        << route.name << ": an origin-form request, as sent to the host itself";
    const std::vector<Exchange> exchanges = Recorded(dir);
    ASSERT_EQ(exchanges.size(), 1u) << route.name;
    EXPECT_EQ(exchanges[0].function, "login");
    EXPECT_EQ(exchanges[0].status, 200);
  }
}

// What another local process gets for a request of its own: the whole answer, as sent by hand
// on a plain connection, since libcurl would never send such requests to a proxy.
std::string Asked(int port, const std::string& request)
{
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size()))
  {
    char buffer[4096];
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;)
      answer.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return answer;
}

// The proxy serves the add-on of its own run alone, and plain http alone: a private file, another
// scheme, or the service itself asked by anyone without the run's token get nothing, reach
// nothing, and leave nothing in the folder.
TEST_F(RecordProxyTest, ServesNoOtherProcessAndNoOtherScheme)
{
  const std::string dir = NewDir();
  const std::string secretFile = dir + "-private.txt";
  std::ofstream(secretFile) << "private-content-Xq9\n";
  const std::string service =
      "http://127.0.0.1:" + std::to_string(fake.Port()) + "/v2.0/json/login?login=demo&pass=demo";
  const std::string dict = "dict://127.0.0.1:" + std::to_string(fake.Port()) + "/d:word";
  {
    pvrhost_cli::RecordingProxy proxy(dir);
    const std::string route = std::getenv("http_proxy");
    const std::string token = route.substr(16, 32);
    const std::string good =
        "Proxy-Authorization: Basic " + tavro_recording::Base64Encode("pvr-host:" + token) + "\r\n";
    const std::string wrong = "Proxy-Authorization: Basic " +
                              tavro_recording::Base64Encode("pvr-host:" + std::string(32, '0')) +
                              "\r\n";
    struct Case
    {
      std::string target;
      std::string authorization;
      const char* status;
    };
    for (const Case& c :
         std::vector<Case>{{"file://" + secretFile, "", " 407 "},
                           {dict, "", " 407 "},
                           {service, "", " 407 "},
                           {service, wrong, " 407 "},
                           {"file://" + secretFile, good, " 403 "},
                           {"FILE://" + secretFile, good, " 403 "},
                           {dict, good, " 403 "},
                           {"/v2.0/json/login?login=demo&pass=demo", good, " 403 "}})
    {
      const std::string answer =
          Asked(proxy.Port(), "GET " + c.target + " HTTP/1.1\r\nHost: x\r\n" + c.authorization +
                                  "Connection: close\r\n\r\n");
      EXPECT_EQ(answer.substr(8, 5), c.status) << c.target << "\n" << answer;
      EXPECT_EQ(answer.find("private-content"), std::string::npos) << answer;
    }
    // The add-on's own libcurl, with the token from http_proxy, is served as before.
    EXPECT_NE(Through("login?login=demo&pass=demo").body.find("\"sid\""), std::string::npos);
  }
  EXPECT_EQ(fake.Requests().size(), 1u) << "only the add-on's request went on";
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"0001-login.json"});
  std::filesystem::remove_all(dir);
  std::filesystem::remove(secretFile);
}

// No more than the add-on would read comes through: an answer past its largest bound is dropped
// and kept as a failed exchange.
TEST_F(RecordProxyTest, DropsAnAnswerPastTheAddOnsLargestBound)
{
  const std::string dir = NewDir();
  fake.Script("channel_list", std::string(8 * 1024 * 1024 + 1, ' ') + "{}");
  Reply reply;
  {
    pvrhost_cli::RecordingProxy proxy(dir);
    reply = Through("channel_list");
  }
  EXPECT_EQ(reply.body, "");
  const std::vector<Exchange> exchanges = Recorded(dir);
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].body, "");
  EXPECT_NE(exchanges[0].error.find("8 MiB"), std::string::npos) << exchanges[0].error;
  std::filesystem::remove_all(dir);
}
} // namespace
