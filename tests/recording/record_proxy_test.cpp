// pvr-host's recording proxy in this process, between libcurl and the fake service: requests
// from many threads at once, each kept whole and numbered in arrival order, and what the client
// gets is what the service sent, failures included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "fake_service.h"
#include "http_get.h"
#include "proxy_route.h"
#include "record_proxy.h"
#include "recording_dir.h"
#include "temp_folder.h"

namespace
{
using tavro_fake::FakeService;
using tavro_fake_test::ApiUrl;
using tavro_fake_test::Get;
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
    ASSERT_EQ(std::string(std::getenv("http_proxy")),
              "http://127.0.0.1:" + std::to_string(proxy.Port()));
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
    EXPECT_EQ(e.cookie, "TAVROSID=RECORDED-SESSION-ID");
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
} // namespace
