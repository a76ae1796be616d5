// One HTTP GET with libcurl, with a time-out only as a safety net against a hung fake.
#include "http_get.h"

namespace tavro_fake_test
{
namespace
{

size_t Append(char* data, size_t size, size_t count, void* target)
{
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

} // namespace

Reply Get(const std::string& url, const GetOptions& options)
{
  Reply reply;
  CURL* curl = curl_easy_init();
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
  reply.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &reply.redirects);
  char* type = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
    reply.contentType = type;
  curl_easy_cleanup(curl);
  return reply;
}

std::string ApiUrl(const std::string& functionAndQuery)
{
  return "http://api.tavro.tv/v2.0/json/" + functionAndQuery;
}

} // namespace tavro_fake_test
