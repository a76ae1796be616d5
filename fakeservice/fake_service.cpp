// FakeService: the HTTP side of the fake, on the cpp-httplib server, and its fault answers.
#include "fake_service.h"

#include "api_names.h"
#include "connection_faults.h"
#include "fake_service_impl.h"
#include "listener_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace tavro_fake
{
namespace
{

constexpr std::size_t kHugeBodySize = 50u * 1024 * 1024;
constexpr std::size_t kStallPrefix = 8;

const char* kErrorPage = "<html><head><title>500 Internal Server Error</title></head>"
                         "<body><h1>Internal Server Error</h1></body></html>";

std::string RedirectTarget(const Request& request, const char* prefix)
{
  return std::string(tavro::api::kBasePath) + prefix + request.function +
         (request.hasQuestionMark ? "?" + request.rawQuery : "");
}

} // namespace

void FakeService::Impl::Listen(int wantedPort)
{
  server = std::make_unique<KeptServer>(connections);
  server->Get(".*",
              [this](const httplib::Request& in, httplib::Response& out) { Handle(in, out); });
  int listening = -1;
  std::string refused; // why the listening socket could not take its congestion control
  server->set_socket_options(
      [this, &listening, &refused](socket_t socket)
      {
        SetListenerOptions(socket);
        if (!congestion.empty())
          tavro_fake::SetCongestionControl(socket, congestion, refused);
        listening = socket;
      });
  if (wantedPort == 0)
    port = server->bind_to_any_port("127.0.0.1");
  else
    port = server->bind_to_port("127.0.0.1", wantedPort) ? wantedPort : -1;
  if (port <= 0)
    throw std::runtime_error(ListenFailure(wantedPort));
  if (!refused.empty())
  {
    // The server closes its listening socket only once it has run.
    ::close(listening);
    server.reset();
    port = -1;
    throw std::runtime_error("cannot set the TCP congestion control: " + refused);
  }
  // cpp-httplib listens with a queue of 5: eight host threads that connect at once overflow it,
  // and the system tries a dropped connection again only a second later.
  if (listening >= 0)
    ::listen(listening, 64);
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = false;
  }
  listenReturned = false;
  thread = std::thread(
      [this]
      {
        server->listen_after_bind();
        listenReturned = true;
      });
  // A stop that comes before the accept loop runs would be lost, and the loop would never end.
  while (!server->is_running() && !listenReturned)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FakeService::Impl::Shutdown()
{
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  if (server)
    server->stop();
  if (thread.joinable())
    thread.join();
  server.reset();
}

void FakeService::Impl::Handle(const httplib::Request& in, httplib::Response& out)
{
  Request request;
  const PathKind kind = ParseTarget(in.target, request);
  request.hasCookieHeader = in.has_header("Cookie");
  request.cookie = in.get_header_value("Cookie");
  request.host = in.get_header_value("Host");
  Answer answer = core.Respond(request, kind);
  std::size_t size = answer.body.size();
  if (answer.fault == Fault::HugeBody || answer.fault == Fault::HugeChunkedBody)
    size = kHugeBodySize;
  std::function<void(const Request&, std::size_t)> logger;
  {
    std::lock_guard<std::mutex> lock(mutex);
    logger = log;
  }
  if (logger)
    logger(request, size);
  Delay(request.function);
  Deliver(request, std::move(answer), out);
}

void FakeService::Impl::Delay(const std::string& function)
{
  std::unique_lock<std::mutex> lock(mutex);
  const auto delay = delays.find(function);
  if (delay != delays.end())
    wake.wait_for(lock, std::chrono::milliseconds(delay->second), [this] { return stopping; });
}

void FakeService::Impl::Deliver(const Request& request, Answer answer, httplib::Response& out)
{
  if (answer.live)
  {
    Live(out, std::move(answer.live));
    return;
  }
  switch (answer.fault)
  {
  case Fault::None:
    out.status = answer.status;
    out.set_content(answer.body, answer.contentType.c_str());
    return;
  case Fault::RefuseConnection:
    CloseWithoutReply(CurrentConnectionSocket());
    EndCurrentConnection();
    return;
  case Fault::ResetMidBody:
    ResetMidBody(CurrentConnectionSocket(), answer.body);
    EndCurrentConnection();
    return;
  case Fault::HttpErrorHtml:
    out.status = 500;
    out.set_content(kErrorPage, "text/html");
    return;
  case Fault::Redirect:
    out.set_redirect(RedirectTarget(request, "redirected/"), 302);
    return;
  case Fault::RedirectLoop:
    out.set_redirect(RedirectTarget(request, "loop/"), 302);
    return;
  case Fault::RedirectWithSession:
    out.set_redirect(RedirectTarget(request, "redirected/") +
                         (request.hasQuestionMark ? "&sid=" : "?sid=") + answer.body,
                     302);
    return;
  case Fault::RedirectTo:
    out.set_redirect(answer.body, 302);
    return;
  case Fault::Stall:
    Stall(out, std::move(answer.body));
    return;
  case Fault::Trickle:
    Trickle(out, std::move(answer.body));
    return;
  case Fault::HugeBody:
    Huge(out, true);
    return;
  case Fault::HugeChunkedBody:
    Huge(out, false);
    return;
  }
}

// The head and a few bytes go out at once; the rest only after the stall, which Stop() ends.
void FakeService::Impl::Stall(httplib::Response& out, std::string body)
{
  if (body.size() <= kStallPrefix)
    body.append(kStallPrefix + 1 - body.size(), ' ');
  const std::size_t length = body.size();
  out.set_content_provider(
      length, "application/json",
      [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink)
      {
        if (offset == 0)
          return sink.write(body.data(), kStallPrefix);
        std::unique_lock<std::mutex> lock(mutex);
        const bool stopped =
            wake.wait_for(lock, std::chrono::seconds(stallSeconds), [this] { return stopping; });
        lock.unlock();
        return !stopped && sink.write(body.data() + offset, body.size() - offset);
      });
}

// A client without a bound on its whole time waits on this for ever: each piece comes in time to
// pass any rule on a stalled transfer that is slower than the trickle.
void FakeService::Impl::Trickle(httplib::Response& out, std::string body)
{
  out.set_chunked_content_provider(
      "application/json",
      [this, body](std::size_t offset, httplib::DataSink& sink)
      {
        std::unique_lock<std::mutex> lock(mutex);
        const std::size_t bytes = static_cast<std::size_t>(std::max(trickleBytes, 1));
        const bool stopped = wake.wait_for(lock, std::chrono::milliseconds(trickleMilliseconds),
                                           [this] { return stopping; });
        lock.unlock();
        std::string piece = offset < body.size() ? body.substr(offset, bytes) : std::string();
        piece.append(bytes - piece.size(), ' ');
        return !stopped && sink.write(piece.data(), piece.size());
      });
}

namespace
{
constexpr std::size_t kLivePiece = 188 * 64;
constexpr auto kLiveTick = std::chrono::milliseconds(20);

double UnixNow()
{
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
} // namespace

// The clip from where the clock stands, as its bytes fall due at its rate, in pieces every tick;
// it loops at its end. An Ends stream ends its answer after a few seconds, a Stalls stream sends
// nothing more then and holds the connection for the stall's time or until Stop().
void FakeService::Impl::Live(httplib::Response& out, std::shared_ptr<const StreamPlan> plan)
{
  const auto began = std::chrono::steady_clock::now();
  auto position = std::make_shared<std::size_t>(JoinOffset(*plan->clip, UnixNow()));
  out.set_chunked_content_provider(
      "video/mp2t",
      [this, plan, began, position](std::size_t sent, httplib::DataSink& sink)
      {
        const TsClip& clip = *plan->clip;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const bool faulted = elapsed >= kStreamFaultAfterSeconds;
        if (faulted && plan->kind == StreamKind::Ends)
        {
          sink.done();
          return true;
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (faulted && plan->kind == StreamKind::Stalls)
        {
          wake.wait_for(lock, std::chrono::seconds(stallSeconds), [this] { return stopping; });
          return false;
        }
        const double due = elapsed * clip.bytesPerSecond;
        if (static_cast<double>(sent) + 188 > due)
          return !wake.wait_for(lock, kLiveTick, [this] { return stopping; });
        lock.unlock();
        std::size_t length =
            std::min<std::size_t>(static_cast<std::size_t>(due) - sent, kLivePiece);
        length = std::min(length / 188 * 188, clip.bytes.size() - *position);
        const bool written = sink.write(clip.bytes.data() + *position, length);
        *position = (*position + length) % clip.bytes.size();
        return written;
      });
}

namespace
{
// The piece of the huge body from offset on: an answer that every reader would take in full,
// were it not for its size (a sign-in, one channel, one programme on the fault tests' guide day
// and a stream address), then padding.
std::string HugeChunk(std::size_t offset, std::size_t length)
{
  static const std::string head =
      R"({"sid":"huge","sid_name":"TAVROSID","groups":[{"name":"G","channels":[{"id":"1",)"
      R"("is_video":true}]}],"epg":[{"progname":"P","ut_start":1394002800,"ut_end":1394006400}],)"
      R"("url":"http/ts://huge/1","padding":")";
  static const std::string tail = R"("})";
  std::string chunk(std::min<std::size_t>({length, kHugeBodySize - offset, 64 * 1024}), 'x');
  for (std::size_t i = 0; i < chunk.size(); ++i)
  {
    const std::size_t at = offset + i;
    if (at < head.size())
      chunk[i] = head[at];
    else if (at >= kHugeBodySize - tail.size())
      chunk[i] = tail[at - (kHugeBodySize - tail.size())];
  }
  return chunk;
}
} // namespace

void FakeService::Impl::Huge(httplib::Response& out, bool announced)
{
  if (announced)
  {
    out.set_content_provider(kHugeBodySize, "application/json",
                             [this](std::size_t offset, std::size_t length, httplib::DataSink& sink)
                             {
                               const std::string chunk = HugeChunk(offset, length);
                               return !Stopping() && sink.write(chunk.data(), chunk.size());
                             });
    return;
  }
  out.set_chunked_content_provider("application/json",
                                   [this](std::size_t offset, httplib::DataSink& sink)
                                   {
                                     if (offset == kHugeBodySize)
                                     {
                                       sink.done();
                                       return true;
                                     }
                                     const std::string chunk = HugeChunk(offset, kHugeBodySize);
                                     return !Stopping() && sink.write(chunk.data(), chunk.size());
                                   });
}

FakeService::FakeService() : m_impl(std::make_unique<Impl>()) {}

FakeService::~FakeService()
{
  Stop();
}

void FakeService::Start(int port)
{
  // A client that hangs up mid-answer must not take the process down with it.
  std::signal(SIGPIPE, SIG_IGN);
  Stop();
  m_impl->Listen(port);
}

void FakeService::Stop()
{
  m_impl->Shutdown();
}

int FakeService::Port() const
{
  return m_impl->port;
}

std::string FakeService::ProxyUrl() const
{
  return "http://127.0.0.1:" + std::to_string(m_impl->port);
}

void FakeService::StopListening()
{
  m_impl->Shutdown();
}

void FakeService::ResumeListening()
{
  if (!m_impl->server)
    m_impl->Listen(m_impl->port);
}

int FakeService::UnusedLoopbackPort()
{
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  // The socket stays bound and never listens, for the rest of the process: connections to the
  // port are refused, and no other server, of this process or another, can take the port.
  return port;
}

int FakeService::UnansweredLoopbackPort()
{
  static const int port = HoldUnansweredPort();
  return port;
}

} // namespace tavro_fake
