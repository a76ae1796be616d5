// One HTTP GET of the client's: its own libcurl handle, run on a multi handle that keeps the
// connections, its redirects followed here hop by hop, one deadline for every hop.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include <curl/curl.h>

#include "api_bounds.h"
#include "failure.h"

namespace tavro
{
// The last response of one exchange: its body, its HTTP status (0 when none came), and why it
// brought no answer. The body is empty when it would pass the bounds' bytes or time.
struct HttpAnswer
{
  std::string body;
  long status = 0;
  Failure failure = Failure::None;
};

// Bounds that keep one request from blocking the media center for ever, on any handle.
void SetSafetyBounds(CURL* handle, std::size_t maxBytes);

// libcurl would send CURLOPT_COOKIE to every host of a redirect chain, and the session cookie is
// the account's for as long as it lives: the chain is followed here instead, hop by hop on the
// one handle, and each hop carries the cookie only when it goes to the service's host and port.
class HttpExchange
{
public:
  HttpExchange(std::string url, std::string cookieText, const AnswerBounds& bounds);
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  CURL* Handle() const { return m_handle.get(); }
  // Sets the next hop up on the handle; false when the exchange ends without it.
  bool BeginHop();
  // The hop's transfer ended: true when the exchange has ended, false when its next hop is set
  // up on the handle.
  bool EndHop(CURLcode result);
  // Ends the exchange without an answer: cut (Stopped), or never started.
  void EndAs(Failure failure);
  HttpAnswer& Answer() { return m_answer; }

private:
  bool End(Failure failure); // empties the body; always true
  // What WriteData appends to, how far, and whether it had to stop there.
  struct Download
  {
    std::string* body;
    std::size_t maxBytes;
    bool pastBounds = false;
  };
  static std::size_t WriteData(void* buffer, std::size_t size, std::size_t nmemb, void* userp);

  struct HandleCleanup
  {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  std::unique_ptr<CURL, HandleCleanup> m_handle;
  std::string m_address;
  const std::string m_cookieText;
  // One deadline for every hop, from the first: a chain of slow redirects must not add up their
  // times, and an exchange that waits for its turn has its whole time once it starts.
  const long m_seconds;
  std::chrono::steady_clock::time_point m_deadline;
  bool m_started = false;
  HttpAnswer m_answer;
  Download m_download;
  int m_hop = 0;
};
} // namespace tavro
