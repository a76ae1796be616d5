// One HTTP GET with its own handle and its redirects followed here.
#include "http_exchange.h"

#include <optional>

#include "build_config.h"
#include "http_origin.h"

namespace tavro
{
namespace
{
// A kept connection idle for longer than this is not used again: a home router may have dropped
// it meanwhile, and a request on it would wait out the stall bound.
constexpr long kIdleConnectionSeconds = 20;

// True when no connection was made: no byte of the request left. (The connect time tells
// nothing here, as a kept connection that is used again has none.)
bool NeverConnected(CURL* handle)
{
  long requestBytes = 0;
  return curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &requestBytes) == CURLE_OK &&
         requestBytes == 0;
}

// Why a transfer that libcurl ended with an error brought no answer: no connection was made (the
// name of the service or of its proxy was not found, or no connection could be opened), or one
// was made and then closed or reset before the whole answer came. The second is a broken answer,
// not an outage: the service took the connection. (A reused connection that the service had
// closed while idle is retried by libcurl itself on a fresh one, when nothing came back on it.)
Failure TransferFailure(CURLcode result)
{
  switch (result)
  {
  case CURLE_COULDNT_RESOLVE_PROXY:
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_CONNECT:
  case CURLE_FAILED_INIT:
    return Failure::Unreachable;
  default:
    return Failure::BrokeOff;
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

// Connecting ends, a transfer that brings almost nothing for a while is aborted, and the whole
// call ends by its deadline (the redirect chain is also bounded where it is followed). A stall
// ends well before the deadline: the slowest link that still works brings kilobytes a second, a
// dead one nothing. The connect bound covers the name look-up only with libcurl's threaded
// resolver, which Debian's libcurl has.
void SetSafetyBounds(CURL* handle, std::size_t maxBytes)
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

HttpExchange::HttpExchange(std::string url, std::string cookieText, const AnswerBounds& bounds)
    : m_handle(curl_easy_init()), m_address(std::move(url)), m_cookieText(std::move(cookieText)),
      m_seconds(bounds.seconds), m_download{&m_answer.body, bounds.bytes}
{
  CURL* const handle = m_handle.get();
  if (handle == nullptr)
    return;
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HttpExchange::WriteData);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &m_download);
  curl_easy_setopt(handle, CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds);
  SetSafetyBounds(handle, bounds.bytes);
}

bool HttpExchange::BeginHop()
{
  CURL* const handle = m_handle.get();
  if (handle == nullptr)
  {
    End(Failure::Unreachable);
    return false;
  }
  const std::optional<Origin> origin = HttpOrigin(m_address.c_str());
  if (!origin) // only plain HTTP is followed
  {
    End(Failure::HttpError);
    return false;
  }
  if (!m_started)
    m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_seconds);
  m_started = true;
  const long timeLeft = MillisecondsLeft(m_deadline);
  if (timeLeft == 0)
  {
    End(Failure::PastTime);
    return false;
  }
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeLeft);
  curl_easy_setopt(handle, CURLOPT_URL, m_address.c_str());
  // An empty text would still send an empty Cookie header with newer libcurls.
  const bool withCookie = IsServiceOrigin(*origin) && !m_cookieText.empty();
  curl_easy_setopt(handle, CURLOPT_COOKIE, withCookie ? m_cookieText.c_str() : nullptr);
  m_answer.body.clear(); // only the last response's body is the answer
  return true;
}

bool HttpExchange::EndHop(CURLcode result)
{
  CURL* const handle = m_handle.get();
  // An answer cut at its time, by the deadline or as a stall, is no answer, even when what came
  // parses: a service that trickles a real answer and then never ends it is no service. With no
  // connection made in that time, no service could be reached.
  if (result == CURLE_OPERATION_TIMEDOUT)
    return End(NeverConnected(handle) ? Failure::Unreachable : Failure::PastTime);
  if (m_download.pastBounds || result == CURLE_FILESIZE_EXCEEDED)
    return End(Failure::PastBounds);
  m_answer.status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &m_answer.status);
  // A failed transfer leaves what arrived so far; the answer's reader decides what it is.
  if (result != CURLE_OK)
  {
    m_answer.failure = TransferFailure(result);
    return true;
  }
  char* next = nullptr;
  if (m_answer.status < 300 || m_answer.status > 399 ||
      curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || next == nullptr)
    return true;
  if (m_hop == TAVRO_MAX_REDIRECTS) // a chain that does not end is no answer
    return End(Failure::HttpError);
  ++m_hop;
  m_address = next;
  return !BeginHop();
}

void HttpExchange::EndAs(Failure failure)
{
  m_answer.status = 0;
  End(failure);
}

bool HttpExchange::End(Failure failure)
{
  std::string().swap(m_answer.body);
  m_answer.failure = failure;
  return true;
}

// An answer past its bound is no answer: what arrived is dropped, its memory given back, and
// returning 0 makes libcurl abort the transfer. On a phone a huge body parsed by jsoncpp gets the
// media center killed for memory, which is no exception that we could catch.
std::size_t HttpExchange::WriteData(void* buffer, std::size_t size, std::size_t nmemb, void* userp)
{
  Download& download = *static_cast<Download*>(userp);
  std::string& body = *download.body;
  const std::size_t bytes = size * nmemb;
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
} // namespace tavro
