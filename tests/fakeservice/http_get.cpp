// HTTP GETs with libcurl, with a time-out only as a safety net against a hung fake.
#include "http_get.h"

#include <utility>

namespace tavro_fake_test
{
namespace
{

// libcurl hands over the body in as many pieces as it likes, so each is appended. Returning
// anything but the full size * count would make it abort the transfer with a write error.
size_t Append(char* data, size_t size, size_t count, void* target)
{
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// One transfer on a handle that may be new or kept. Options set on a handle outlast the transfer,
// so a kept handle repeats them with the same values.
Reply Perform(CURL* curl, const std::string& url, const GetOptions& options)
{
  Reply reply;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROXY, options.proxy.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, ""); // no NO_PROXY of the caller's bypasses the fake
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.follow ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  if (options.cookie)
    curl_easy_setopt(curl, CURLOPT_COOKIE, options.cookie);
  // A failed transfer is still reported: the code tells why, and the status stays 0 when no answer
  // came.
  reply.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &reply.redirects);
  // The string belongs to the handle, so it is copied before a cleanup or the next transfer frees
  // it; null means no Content-Type.
  char* type = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
    reply.contentType = type;
  return reply;
}

} // namespace

Reply Get(const std::string& url, const GetOptions& options)
{
  CURL* curl = curl_easy_init();
  Reply reply = Perform(curl, url, options);
  curl_easy_cleanup(curl);
  return reply;
}

KeptClient::KeptClient(GetOptions options) : m_curl(curl_easy_init()), m_options(std::move(options))
{
}

KeptClient::~KeptClient()
{
  curl_easy_cleanup(m_curl);
}

Reply KeptClient::Get(const std::string& url)
{
  return Perform(m_curl, url, m_options);
}

std::string ApiUrl(const std::string& functionAndQuery)
{
  return "http://api.tavro.tv/v2.0/json/" + functionAndQuery;
}

} // namespace tavro_fake_test
