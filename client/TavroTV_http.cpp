// One HTTP GET through libcurl, with its own handle and its redirects followed here.
#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>

#include <curl/curl.h>

#include "TavroTV.h"
#include "answer_bounds.h"
#include "build_config.h"
#include "request_text.h"
#include "stop_scope.h"

namespace
{
struct CurlHandleCleanup
{
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
typedef std::unique_ptr<CURL, CurlHandleCleanup> CurlHandle;

struct CurlUrlCleanup
{
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Where an address leads: its host, in lower case as names compare without case, and its port.
struct Origin
{
  std::string host;
  std::string port;
  bool operator==(const Origin& other) const { return host == other.host && port == other.port; }
};

std::string UrlPart(CURLU* url, CURLUPart what, unsigned flags)
{
  char* part = nullptr;
  if (curl_url_get(url, what, &part, flags) != CURLUE_OK || part == nullptr)
    return std::string();
  std::string text = part;
  curl_free(part);
  return text;
}

// The origin of a plain HTTP address; none for any other scheme or an address that is none.
std::optional<Origin> HttpOrigin(const char* address)
{
  std::unique_ptr<CURLU, CurlUrlCleanup> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address, 0) != CURLUE_OK)
    return std::nullopt;
  std::string scheme = UrlPart(url.get(), CURLUPART_SCHEME, 0);
  Origin origin{UrlPart(url.get(), CURLUPART_HOST, 0),
                UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  for (std::string* text : {&scheme, &origin.host})
    for (char& c : *text)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" || origin.host.empty())
    return std::nullopt;
  return origin;
}

// The service's own host and port, the only ones that see the session cookie.
const std::optional<Origin>& ServiceOrigin()
{
  static const std::optional<Origin> origin = HttpOrigin(TAVRO_API_BASE_URL);
  return origin;
}

// Bounds that keep one request from blocking the media center for ever: connecting ends, a
// transfer that brings almost nothing for a while is aborted, and the whole call ends by its
// deadline (the redirect chain is also bounded where it is followed). A stall ends well before
// the deadline: the slowest link that still works brings kilobytes a second, a dead one nothing.
// The connect bound covers the name look-up only with libcurl's threaded resolver, which
// Debian's libcurl has.
void SetSafetyBounds(CURL* handle, size_t maxBytes)
{
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, long{TAVRO_CONNECT_TIMEOUT});
  // An answer that announces more than its bound is refused before its body comes.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, long{TAVRO_LOW_SPEED_LIMIT});
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long{TAVRO_LOW_SPEED_TIME});
  // The host is multi-threaded: libcurl must not use signals for its name look-ups.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // A cut exchange's clean-up must not wait for a name look-up that is still running.
  curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
}

// libcurl calls this often during a transfer, about once a second while nothing moves; a
// non-zero answer ends the transfer.
int EndOnStop(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
  return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// The thread's stop flag, when it has one, ends the transfer as soon as it is set.
void EndTransferOnStop(CURL* handle, const std::atomic<bool>* stop)
{
  if (stop == nullptr)
    return;
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &EndOnStop);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, stop);
}

// True when no connection was made: a connect that timed out leaves the connect time at 0.
bool NeverConnected(CURL* handle)
{
  curl_off_t connectTime = 0;
  return curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK &&
         connectTime == 0;
}

// Why a transfer that libcurl ended with an error brought no answer: no connection was made (the
// name of the service or of its proxy was not found, or no connection could be opened), or one
// was made and then closed or reset before the whole answer came. The second is a broken answer,
// not an outage: the service took the connection. A transfer cut by the thread's stop flag says
// nothing of the service.
tavro::Failure TransferFailure(CURLcode result)
{
  switch (result)
  {
  case CURLE_ABORTED_BY_CALLBACK:
    return tavro::Failure::Stopped;
  case CURLE_COULDNT_RESOLVE_PROXY:
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_CONNECT:
  case CURLE_FAILED_INIT:
    return tavro::Failure::Unreachable;
  default:
    return tavro::Failure::BrokeOff;
  }
}

// What is left of the call's time for its next hop, in milliseconds; 0 once it is spent.
long MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<long>(left.count()) : 0;
}
} // namespace

// libcurl would send CURLOPT_COOKIE to every host of a redirect chain, and the session cookie is
// the account's for as long as it lives: the chain is followed here instead, hop by hop on the
// one handle, and each hop carries the cookie only when it goes to the service's host and port.
TavroTV::HttpAnswer TavroTV::SendHttpRequest(const std::string& url, const ParamList& cookies,
                                             const tavro::AnswerBounds& bounds) const
{
  using tavro::Failure;
  // One deadline for every hop: a chain of slow redirects must not add up their times.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(bounds.seconds);
  HttpAnswer answer;
  Download download{&answer.body, bounds.bytes};
  const std::atomic<bool>* const stop = tavro::ThreadStop();
  if (stop != nullptr && stop->load())
    return HttpAnswer{std::string(), 0, Failure::Stopped};
  CurlHandle handle(curl_easy_init());
  if (!handle)
    return HttpAnswer{std::string(), 0, Failure::Unreachable};
  const std::string cookieText = tavro::BuildCookieText(cookies);
  curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &TavroTV::CurlWriteData);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &download);
  SetSafetyBounds(handle.get(), bounds.bytes);
  EndTransferOnStop(handle.get(), stop);
  std::string address = url;
  for (int hop = 0;; ++hop)
  {
    const std::optional<Origin> origin = HttpOrigin(address.c_str());
    if (!origin) // only plain HTTP is followed
      return HttpAnswer{std::string(), answer.status, Failure::HttpError};
    const bool service = ServiceOrigin() && *origin == *ServiceOrigin();
    const long timeLeft = MillisecondsLeft(deadline);
    if (timeLeft == 0)
      return HttpAnswer{std::string(), answer.status, Failure::PastTime};
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT_MS, timeLeft);
    curl_easy_setopt(handle.get(), CURLOPT_URL, address.c_str());
    // An empty text would still send an empty Cookie header with newer libcurls.
    const bool withCookie = service && !cookieText.empty();
    curl_easy_setopt(handle.get(), CURLOPT_COOKIE, withCookie ? cookieText.c_str() : nullptr);
    answer.body.clear(); // only the last response's body is the answer
    // A failed transfer leaves what arrived so far; the answer's reader decides what it is.
    const CURLcode result = curl_easy_perform(handle.get());
    // An answer cut at its time, by the deadline or as a stall, is no answer, even when what came
    // parses: a service that trickles a real answer and then never ends it is no service. With no
    // connection made in that time, no service could be reached.
    if (result == CURLE_OPERATION_TIMEDOUT)
      return HttpAnswer{std::string(), answer.status,
                        NeverConnected(handle.get()) ? Failure::Unreachable : Failure::PastTime};
    if (download.pastBounds || result == CURLE_FILESIZE_EXCEEDED)
      return HttpAnswer{std::string(), answer.status, Failure::PastBounds};
    answer.status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    if (result != CURLE_OK)
    {
      answer.failure = TransferFailure(result);
      return answer;
    }
    char* next = nullptr;
    if (answer.status < 300 || answer.status > 399 ||
        curl_easy_getinfo(handle.get(), CURLINFO_REDIRECT_URL, &next) != CURLE_OK ||
        next == nullptr)
      return answer;
    if (hop == TAVRO_MAX_REDIRECTS) // a chain that does not end is no answer
      return HttpAnswer{std::string(), answer.status, Failure::HttpError};
    address = next;
  }
}

tavro::Failure TavroTV::Reach()
{
  const std::atomic<bool>* const stop = tavro::ThreadStop();
  if (stop != nullptr && stop->load())
    return tavro::Failure::Stopped;
  CurlHandle handle(curl_easy_init());
  if (!handle)
    return tavro::Failure::Unreachable;
  SetSafetyBounds(handle.get(), 0);
  EndTransferOnStop(handle.get(), stop);
  curl_easy_setopt(handle.get(), CURLOPT_URL, TAVRO_API_BASE_URL);
  curl_easy_setopt(handle.get(), CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, long{TAVRO_CONNECT_TIMEOUT});
  const CURLcode result = curl_easy_perform(handle.get());
  if (result == CURLE_ABORTED_BY_CALLBACK)
    return tavro::Failure::Stopped;
  return result == CURLE_OK ? tavro::Failure::None : tavro::Failure::Unreachable;
}

// An answer past its bound is no answer: what arrived is dropped, its memory given back, and
// returning 0 makes libcurl abort the transfer. On a phone a huge body parsed by jsoncpp gets the
// media center killed for memory, which is no exception that we could catch.
size_t TavroTV::CurlWriteData(void* buffer, size_t size, size_t nmemb, void* userp)
{
  Download& download = *static_cast<Download*>(userp);
  std::string& body = *download.body;
  const size_t bytes = size * nmemb;
  try
  {
    if (bytes <= download.maxBytes - body.size())
    {
      body.append(static_cast<const char*>(buffer), bytes);
      return bytes;
    }
  }
  catch (...)
  {
    // out of memory; no exception may cross libcurl
  }
  std::string().swap(body);
  download.pastBounds = true;
  return 0;
}
