// The fault modes as libcurl meets them, and a stop that ends a stalled answer at once.
#include "fake_fixture.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavro_fake_test
{
namespace
{

using tavro_fake::FakeService;
using tavro_fake::Fault;

// Signs in once, then takes the cases in turn: script one fault, send one request, compare
// libcurl's result and the HTTP status, look at what the fault did to the answer, and send a plain
// request to see that the service has recovered.
TEST_F(FakeServiceTest, EachFaultShowsToTheClientAsIntended)
{
  const std::string cookie = SignIn();
  // The size of an undisturbed answer is the yardstick for the redirect cases and for the recovery
  // check.
  const std::size_t catalogueSize = Call("channel_list", cookie.c_str()).body.size();
  struct Case
  {
    Fault fault;
    CURLcode code;
    long status;
  };
  // The transfer result and the status are independent: an HTTP 500 is still CURLE_OK, because Get
  // does not ask libcurl to fail on HTTP errors. Status 0 means that no response arrived.
  const Case cases[] = {
      {Fault::RefuseConnection, CURLE_GOT_NOTHING, 0},
      {Fault::HttpErrorHtml, CURLE_OK, 500},
      {Fault::Redirect, CURLE_OK, 200},
      {Fault::RedirectWithSession, CURLE_OK, 200},
      {Fault::RedirectLoop, CURLE_TOO_MANY_REDIRECTS, 302},
      {Fault::HugeBody, CURLE_OK, 200},
      {Fault::HugeChunkedBody, CURLE_OK, 200},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.fault));
    // Drops the sign-in and the recovery call of the case before, so that the record indexes and
    // the count of 11 below cover this case alone.
    fake.ClearRequests();
    fake.ScriptFault("channel_list", c.fault);
    const Reply reply = Call("channel_list", cookie.c_str());
    EXPECT_EQ(reply.code, c.code);
    EXPECT_EQ(reply.status, c.status);
    switch (c.fault)
    {
    case Fault::RefuseConnection:
      EXPECT_TRUE(reply.body.empty());
      break;
    case Fault::HttpErrorHtml:
      EXPECT_EQ(reply.contentType, "text/html");
      EXPECT_EQ(reply.body.rfind("<html>", 0), 0u);
      break;
    case Fault::Redirect:
      EXPECT_EQ(reply.redirects, 1);
      EXPECT_EQ(reply.body.size(), catalogueSize);
      // An assertion that returns on failure, since the next lines index the second record.
      ASSERT_EQ(fake.Requests().size(), 2u);
      EXPECT_TRUE(fake.Requests()[1].redirected);
      EXPECT_EQ(fake.Requests()[1].cookie, cookie);
      break;
    case Fault::RedirectWithSession:
      EXPECT_EQ(reply.body.size(), catalogueSize);
      ASSERT_EQ(fake.Requests().size(), 2u);
      EXPECT_TRUE(fake.Requests()[1].redirected);
      // Here the session travels in the redirected query as a bare id, so the cookie name is put
      // back before the comparison.
      EXPECT_EQ("TAVROSID=" + fake.Requests()[1].Param("sid"), cookie);
      break;
    case Fault::RedirectLoop:
      // Get allows ten redirects by default, so 1 + 10 = 11 requests are sent. The eleventh answer
      // is a redirect too, which leaves 302 as the last status.
      EXPECT_EQ(fake.Count("channel_list"), 11) << "the first request and ten redirects";
      break;
    default:
      // Both huge faults land here: 50 * 1024 * 1024 = 52,428,800 bytes, with the first and last
      // characters checked to show that the JSON came through to its end.
      EXPECT_EQ(reply.body.size(), 50u * 1024 * 1024);
      EXPECT_EQ(reply.body.rfind(R"({"sid":"huge",)", 0), 0u);
      EXPECT_EQ(reply.body.substr(reply.body.size() - 3), R"(x"})");
      break;
    }
    EXPECT_EQ(Call("channel_list", cookie.c_str()).body.size(), catalogueSize)
        << "a fault is used up by one request";
  }
}

TEST_F(FakeServiceTest, ResetMidBodyDeliversLessThanItAnnounced)
{
  const std::string cookie = SignIn();
  const std::size_t whole = Call("channel_list", cookie.c_str()).body.size();
  fake.ScriptFault("channel_list", Fault::ResetMidBody);
  const Reply reply = Call("channel_list", cookie.c_str());
  // A broken connection can surface as a receive error or as a body shorter than announced,
  // depending on how the system reports it.
  EXPECT_TRUE(reply.code == CURLE_RECV_ERROR || reply.code == CURLE_PARTIAL_FILE) << reply.code;
  EXPECT_LE(reply.body.size(), whole / 2);
}

TEST_F(FakeServiceTest, AlwaysFaultsLastUntilCleared)
{
  // Unlike ScriptFault, this one is not used up: three requests in a row get the 500 until
  // ClearScripts removes it.
  fake.ScriptFaultAlways("login", Fault::HttpErrorHtml);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Call("login?login=demo&pass=demo").status, 500);
  fake.ClearScripts();
  EXPECT_EQ(Call("login?login=demo&pass=demo").status, 200);
}

TEST_F(FakeServiceTest, AStallWithoutDelayDeliversTheWholeAnswer)
{
  fake.SetStallSeconds(0);
  fake.ScriptFault("login", Fault::Stall);
  const Reply reply = Call("login?login=demo&pass=demo");
  EXPECT_EQ(reply.code, CURLE_OK);
  EXPECT_TRUE(ParseJson(reply.body).isMember("sid"));
}

// Signals once the first bytes of an answer have arrived.
struct FirstBytes
{
  std::mutex mutex;
  std::condition_variable arrived;
  std::string body;
  bool finished = false; // the transfer ended, with or without bytes

  // Runs on the client thread inside curl_easy_perform. It must return the full byte count, since
  // libcurl aborts the transfer on any other value.
  static size_t Write(char* data, size_t size, size_t count, void* self)
  {
    auto* bytes = static_cast<FirstBytes*>(self);
    std::lock_guard<std::mutex> lock(bytes->mutex);
    bytes->body.append(data, size * count);
    bytes->arrived.notify_all();
    return size * count;
  }
};

TEST(FakeServiceStopTest, StopEndsAStalledAnswerAtOnce)
{
  FakeService fake;
  fake.Start();
  fake.ScriptFault("login", Fault::Stall); // stalls for the default 60 seconds
  FirstBytes bytes;
  // Written by the client thread and read only after the join, so it needs no lock.
  CURLcode code = CURLE_OK;
  std::thread client(
      [&]
      {
        CURL* curl = curl_easy_init();
        const std::string url = ApiUrl("login?login=demo&pass=demo");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXY, fake.ProxyUrl().c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        // Longer than the 60-second stall, so that a time-out cannot be what ends the transfer.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, FirstBytes::Write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
        code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        std::lock_guard<std::mutex> lock(bytes.mutex);
        bytes.finished = true;
        bytes.arrived.notify_all();
      });
  {
    // A safety net only: the first bytes come at once, or the transfer has failed.
    std::unique_lock<std::mutex> lock(bytes.mutex);
    bytes.arrived.wait_for(lock, std::chrono::seconds(30),
                           [&] { return !bytes.body.empty() || bytes.finished; });
    // Does not return on failure: leaving the test with the thread still joinable would terminate
    // the program.
    EXPECT_FALSE(bytes.body.empty()) << "the stalled answer sent no first bytes";
  }
  // The scope above has released the mutex by now. The client needs it to finish, so holding it
  // across the join would deadlock.
  fake.Stop();
  client.join();
  EXPECT_NE(code, CURLE_OK) << "the stall ended by the stop, not by running its course";
  // The stall lets 8 bytes of the body out first, and the stop adds none.
  EXPECT_EQ(bytes.body.size(), 8u);
}

TEST_F(FakeServiceTest, StopListeningRefusesConnectionsOnTheSamePort)
{
  const int port = fake.Port();
  fake.StopListening();
  // libcurl connects to the proxy, not to the API host, so the closed port shows as a failed
  // connection.
  EXPECT_EQ(Call("login?login=demo&pass=demo").code, CURLE_COULDNT_CONNECT);
  fake.ResumeListening();
  EXPECT_EQ(fake.Port(), port);
  EXPECT_EQ(Call("login?login=demo&pass=demo").code, CURLE_OK);

  GetOptions nowhere;
  nowhere.proxy = "http://127.0.0.1:" + std::to_string(FakeService::UnusedLoopbackPort());
  EXPECT_EQ(Get(ApiUrl("login"), nowhere).code, CURLE_COULDNT_CONNECT);
}

} // namespace
} // namespace tavro_fake_test
