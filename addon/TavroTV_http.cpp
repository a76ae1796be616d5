// One HTTP GET through libcurl, with its own handle.
#include <memory>

#include <curl/curl.h>

#include "TavroTV.h"
#include "build_config.h"
#include "request_text.h"

namespace
{
struct CurlHandleCleanup
{
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
typedef std::unique_ptr<CURL, CurlHandleCleanup> CurlHandle;

constexpr size_t kMaxAnswerSize = TAVRO_MAX_ANSWER_SIZE;

// Bounds that keep one request from blocking the media center for ever: connecting ends, a
// redirect chain ends, and a transfer that delivers nothing for a while is aborted. No total
// time-out is set, which could cut a slow but live answer. The connect bound covers the name
// look-up only with libcurl's threaded resolver, which Debian's libcurl has.
void SetSafetyBounds(CURL* handle)
{
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, long{TAVRO_CONNECT_TIMEOUT});
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, long{TAVRO_MAX_REDIRECTS});
  // An answer that announces more than the cap is refused before its body comes.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t{kMaxAnswerSize});
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long{TAVRO_LOW_SPEED_TIME});
  // The host is multi-threaded: libcurl must not use signals for its name look-ups.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
}
} // namespace

std::string TavroTV::SendHttpRequest(const std::string& url, const ParamList& cookies) const
{
  std::string body;
  CurlHandle handle(curl_easy_init());
  if (!handle)
    return body;
  const std::string cookieText = tavro::BuildCookieText(cookies);
  curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &TavroTV::CurlWriteData);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(handle.get(), CURLOPT_COOKIE, cookieText.c_str());
  SetSafetyBounds(handle.get());
  // A failed transfer leaves what arrived so far; the answer's reader decides what it is.
  curl_easy_perform(handle.get());
  return body;
}

// An answer that cannot be held whole is no answer: what arrived is dropped, its memory given
// back, and returning 0 makes libcurl abort the transfer. On a phone a huge body parsed by
// jsoncpp gets the media center killed for memory, which is no exception that we could catch.
size_t TavroTV::CurlWriteData(void* buffer, size_t size, size_t nmemb, void* userp)
{
  std::string& body = *static_cast<std::string*>(userp);
  const size_t bytes = size * nmemb;
  try
  {
    if (bytes <= kMaxAnswerSize - body.size())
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
  return 0;
}
