// pvr-host's proxy: the add-on's requests pass through it on loopback and go on to where they
// were going; it watches the sign-in, and with --record keeps each exchange without its secrets.
#include "record_proxy.h"

#include <curl/curl.h>
#include <httplib.h>
#include <strings.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "api_bounds.h"
#include "kept_server.h"
#include "recording_dir.h"
#include "redaction.h"
#include "sign_in.h"

namespace pvrhost_cli
{
using tavro_recording::Exchange;

namespace
{
// What the proxy takes from upstream, as the shipped add-on bounds its answers: the most that
// any answer may take, and the add-on's bounds on connecting and on a stall (the shipped
// build_config.h, which api_bounds.h reads).
constexpr curl_off_t kMaxAnswerBytes = tavro::kLargestBounds.bytes;
constexpr long kMaxSeconds = tavro::kLargestBounds.seconds;
constexpr long kLowSpeedSeconds = TAVRO_LOW_SPEED_TIME;
// The add-on gives up on a proxy that sends nothing for its stall time; a connect upstream ends a
// second before that, so that a service that takes no connection is judged as one out of reach,
// as the add-on judges it when it connects itself, and not as a slow answer.
constexpr long kConnectSeconds =
    std::max(1L, std::min<long>(TAVRO_CONNECT_TIMEOUT, TAVRO_LOW_SPEED_TIME - 1));
const char* const kProxyUser = "pvr-host";
// The add-on's connections to the proxy are kept as a web server keeps them: many requests each,
// and closed once idle this long (a stop ends the wait at once).
constexpr int kIdleMs = 5000;
constexpr tavro_kept::KeptServer::Limits kServing{64, 1000, 5000, 5000};

// A token that no other local process can guess: the add-on alone learns it, from http_proxy.
std::string NewToken()
{
  std::random_device random;
  std::string token;
  for (int i = 0; i < 32; ++i)
    token += "0123456789abcdef"[random() & 15];
  return token;
}

// Without SO_REUSEPORT, which cpp-httplib sets by default: with it another listener could bind
// the same port and take a share of the add-on's connections, its sign-in among them.
void ListenAlone(socket_t sock)
{
  const int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

bool IsPlainHttp(const std::string& target)
{
  return target.size() > 7 && strncasecmp(target.c_str(), "http://", 7) == 0;
}

std::optional<std::string> Env(const char* name)
{
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value)
{
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

// An answer past the bound is dropped whole: returning less than given aborts the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
  std::string& body = static_cast<Exchange*>(target)->body;
  if (size * count > static_cast<size_t>(kMaxAnswerBytes) - body.size())
  {
    body.clear();
    return 0;
  }
  body.append(data, size * count);
  return size * count;
}

// The headers that matter to the add-on, of the last response (a proxy may send its own first).
size_t ReadHeader(char* data, size_t size, size_t count, void* target)
{
  Exchange& exchange = *static_cast<Exchange*>(target);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.pop_back();
  if (line.rfind("HTTP/", 0) == 0)
    exchange.contentType.clear(), exchange.location.clear();
  const size_t colon = line.find(':');
  std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
  value.erase(0, value.find_first_not_of(' '));
  if (colon == 12 && strncasecmp(line.c_str(), "Content-Type", 12) == 0)
    exchange.contentType = value;
  else if (colon == 8 && strncasecmp(line.c_str(), "Location", 8) == 0)
    exchange.location = value;
  return size * count;
}

// The closing line's warning that secrets too short to be marked outside the sign-in were in
// play ("the login and a session id"); empty when none was.
std::string ShortSecretsWarning(const std::vector<std::string>& kinds)
{
  if (kinds.empty())
    return "";
  std::string named;
  for (size_t i = 0; i < kinds.size(); ++i)
    named += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + kinds[i];
  return "; beware: " + named + (kinds.size() == 1 ? " is" : " are") + " shorter than " +
         std::to_string(tavro_recording::Redactor::kShortSecret) +
         " characters and marked in the sign-in alone: read the files before you send them";
}

// A transfer still waiting upstream when the proxy stops is given up at once.
int GiveUpOnStop(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
  return static_cast<std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}

// Called once a connection upstream is open (or a kept one taken up), just before the request.
int NoteConnected(void* connected, char*, char*, int, int)
{
  *static_cast<bool*>(connected) = true;
  return CURL_PREREQFUNC_OK;
}

// The upstream handle of one of the add-on's connections to the proxy: its connection cache keeps
// the connection upstream for the next request that comes on the same connection, so that the
// service sees the add-on's own connections. Cleaned up, and its connection closed, when the
// add-on's connection ends.
class Upstream : public tavro_kept::KeptServer::Connection
{
public:
  Upstream();
  ~Upstream() override;
  bool AwaitRequest(const tavro_kept::SocketStream& stream,
                    const std::function<bool()>& stopping) override;
  // The handle for the next exchange, its options as new; null when libcurl has none.
  CURL* Handle();
  // After an exchange that failed or was cut: the next one opens a connection of its own.
  void Drop();
  static Upstream* Current(); // the one whose request this thread serves

private:
  CURL* m_curl = nullptr;
};

thread_local Upstream* t_upstream = nullptr;

Upstream::Upstream()
{
  t_upstream = this;
}

Upstream::~Upstream()
{
  Drop();
  t_upstream = nullptr;
}

bool Upstream::AwaitRequest(const tavro_kept::SocketStream& stream,
                            const std::function<bool()>& stopping)
{
  return stream.HasBuffered() || tavro_kept::AwaitBytes(stream.socket(), kIdleMs, stopping);
}

CURL* Upstream::Handle()
{
  if (m_curl != nullptr)
    curl_easy_reset(m_curl); // the options go; the kept connection stays
  else
    m_curl = curl_easy_init();
  return m_curl;
}

void Upstream::Drop()
{
  if (m_curl != nullptr)
    curl_easy_cleanup(m_curl);
  m_curl = nullptr;
}

Upstream* Upstream::Current()
{
  return t_upstream;
}

class ProxyServer : public tavro_kept::KeptServer
{
public:
  ProxyServer() : tavro_kept::KeptServer(kServing)
  {
    set_keep_alive_timeout(kIdleMs / 1000); // what the Keep-Alive header of each answer says
  }

private:
  std::unique_ptr<Connection> Open(int) override { return std::make_unique<Upstream>(); }
};
} // namespace

struct RecordingProxy::Impl
{
  std::string dir;           // empty: nothing is kept
  std::string authorization; // the Proxy-Authorization that the add-on's libcurl sends
  std::string upstream;      // the proxy the add-on would have used; empty: none
  std::optional<std::string> noProxy;
  std::optional<std::string> savedProxy, savedNoProxy, savedNoProxyUpper;
  ProxyServer server;
  std::thread thread;
  std::atomic<bool> listenReturned{false};
  int port = 0;
  std::mutex mutex;
  int exchanges = 0;
  int written = 0;
  tavro_recording::Redactor redactor;
  bool writeFailed = false;
  std::atomic<bool> stopping{false};
  SignInSeen signIn;    // the latest sign-in's last hop
  int signInNumber = 0; // its exchange's number
  int takenUpTo = 0;    // the exchanges that TakeSignIn has handed over

  void Handle(const httplib::Request& in, httplib::Response& out);
  CURLcode Forward(const std::string& url, Exchange& raw, bool& connected);
  CURLcode Transfer(CURL* curl, const std::string& url, Exchange& raw, bool& connected);
  void Keep(const Exchange& raw);
};

void RecordingProxy::Impl::Handle(const httplib::Request& in, httplib::Response& out)
{
  // Another local process, or a scheme other than the service's, gets nothing and leaves
  // nothing behind.
  if (in.get_header_value("Proxy-Authorization") != authorization)
  {
    out.status = 407;
    out.set_header("Proxy-Authenticate", "Basic realm=\"pvr-host\"");
    return;
  }
  if (!IsPlainHttp(in.target))
  {
    out.status = 403;
    out.set_content("pvr-host's recording proxy forwards plain http only\n", "text/plain");
    return;
  }
  Exchange raw;
  const std::string& url = in.target;
  tavro_recording::ReadTarget(url, raw);
  if (in.has_header("Cookie"))
    raw.cookie = in.get_header_value("Cookie");
  bool signingIn = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    raw.number = ++exchanges;
    // A hop is known to be the sign-in's once the answer before it was learned.
    signingIn = redactor.IsSignInExchange(raw);
    if (signingIn)
    {
      signIn = SignInSeen();
      signIn.seen = true;
      signInNumber = raw.number;
    }
  }
  bool connected = false;
  const CURLcode code = Forward(url, raw, connected);
  {
    std::lock_guard<std::mutex> lock(mutex);
    redactor.Learn(raw);
    if (signingIn && raw.number == signInNumber && raw.number > takenUpTo)
      signIn = ObserveSignIn(raw, !connected, code == CURLE_OPERATION_TIMEDOUT);
  }
  if (!dir.empty())
    Keep(raw);
  // No answer from upstream: the add-on gets an empty body, as from a failed connection.
  out.status = raw.status != 0 ? raw.status : 502;
  if (!raw.location.empty())
    out.set_header("Location", raw.location);
  out.set_content(raw.body,
                  raw.contentType.empty() ? "application/octet-stream" : raw.contentType.c_str());
}

void RecordingProxy::Impl::Keep(const Exchange& raw)
{
  Exchange kept;
  {
    std::lock_guard<std::mutex> lock(mutex);
    kept = redactor.Redact(raw);
  }
  std::string error;
  const bool wrote = tavro_recording::WriteExchange(dir, kept, error);
  std::lock_guard<std::mutex> lock(mutex);
  written += wrote ? 1 : 0;
  if (!wrote)
  {
    if (!writeFailed)
      std::cerr << "pvr-host: the recording is incomplete: " << error << std::endl;
    writeFailed = true;
  }
}

// On the upstream connection of the add-on's connection that the request came on; connected: a
// connection to the service (or the proxy before it) was opened or taken up.
CURLcode RecordingProxy::Impl::Forward(const std::string& url, Exchange& raw, bool& connected)
{
  Upstream* upstream = Upstream::Current();
  CURL* curl = upstream != nullptr ? upstream->Handle() : nullptr;
  if (curl == nullptr)
  {
    raw.error = "libcurl could not start a transfer";
    connected = true; // the road is not to blame
    return CURLE_FAILED_INIT;
  }
  const CURLcode code = Transfer(curl, url, raw, connected);
  if (code != CURLE_OK)
    upstream->Drop();
  return code;
}

CURLcode RecordingProxy::Impl::Transfer(CURL* curl, const std::string& url, Exchange& raw,
                                        bool& connected)
{
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  // Explicitly, so that libcurl never reads this process's http_proxy, which names the proxy
  // itself; an empty text means no proxy.
  curl_easy_setopt(curl, CURLOPT_PROXY, upstream.c_str());
  if (noProxy)
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy->c_str());
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kMaxSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, kMaxAnswerBytes);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &raw);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &raw);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, GiveUpOnStop);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stopping);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, NoteConnected);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &connected);
  curl_slist* headers = nullptr;
  if (raw.cookie)
  {
    // "Cookie;" sends the header with no value, as it came.
    const std::string line = raw.cookie->empty() ? "Cookie;" : "Cookie: " + *raw.cookie;
    headers = curl_slist_append(headers, line.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  raw.status = static_cast<int>(status);
  // A kept connection found closed is followed by a fresh one, which may not open.
  connected = status != 0 || (connected && code != CURLE_COULDNT_CONNECT);
  if (code == CURLE_WRITE_ERROR || code == CURLE_FILESIZE_EXCEEDED)
    raw.error = "the answer passed the " + std::to_string(kMaxAnswerBytes / tavro::kMiB) +
                " MiB that the add-on reads at most";
  else if (code != CURLE_OK)
    raw.error = curl_easy_strerror(code);
  curl_slist_free_all(headers);
  return code;
}

RecordingProxy::RecordingProxy(std::string dir) : m_impl(std::make_unique<Impl>())
{
  Impl& impl = *m_impl;
  impl.dir = std::move(dir);
  // libcurl's order for an http address: http_proxy, then all_proxy and ALL_PROXY.
  for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY"})
    if (impl.upstream.empty())
      impl.upstream = Env(name).value_or("");
  impl.noProxy = Env("no_proxy") ? Env("no_proxy") : Env("NO_PROXY");
  impl.savedProxy = Env("http_proxy");
  impl.savedNoProxy = Env("no_proxy");
  impl.savedNoProxyUpper = Env("NO_PROXY");
  // Set up before any thread runs: the proxy's transfers start on the server's threads.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  impl.server.set_socket_options(ListenAlone);
  impl.server.Get(".*", [&impl](const httplib::Request& in, httplib::Response& out)
                  { impl.Handle(in, out); });
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  if (impl.port <= 0)
    throw std::runtime_error("the recording proxy cannot listen on 127.0.0.1");
  const std::string token = NewToken();
  impl.authorization = "Basic " + tavro_recording::Base64Encode(kProxyUser + (":" + token));
  const std::string self =
      "http://" + (kProxyUser + (":" + token)) + "@127.0.0.1:" + std::to_string(impl.port);
  setenv("http_proxy", self.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  impl.thread = std::thread(
      [&impl]
      {
        impl.server.listen_after_bind();
        impl.listenReturned = true;
      });
  // A stop that came before the accept loop runs would be lost, and the loop would never end.
  while (!impl.server.is_running() && !impl.listenReturned)
    std::this_thread::yield();
}

RecordingProxy::~RecordingProxy()
{
  m_impl->stopping = true;
  m_impl->server.stop();
  if (m_impl->thread.joinable())
    m_impl->thread.join();
  Restore("http_proxy", m_impl->savedProxy);
  Restore("no_proxy", m_impl->savedNoProxy);
  Restore("NO_PROXY", m_impl->savedNoProxyUpper);
  if (m_impl->dir.empty())
    return;
  std::cerr << "pvr-host: the recording " << m_impl->dir << " holds " << m_impl->written
            << (m_impl->written == 1 ? " exchange" : " exchanges")
            << ShortSecretsWarning(m_impl->redactor.ShortSecrets()) << std::endl;
}

int RecordingProxy::Port() const
{
  return m_impl->port;
}

SignInSeen RecordingProxy::TakeSignIn()
{
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  const SignInSeen taken = m_impl->signInNumber > m_impl->takenUpTo ? m_impl->signIn : SignInSeen();
  m_impl->takenUpTo = m_impl->exchanges;
  return taken;
}

std::unique_ptr<RecordingProxy> StartProxy(const Options& options)
{
  return std::make_unique<RecordingProxy>(options.recordDir);
}
} // namespace pvrhost_cli
