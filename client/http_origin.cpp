// Where an address leads, through libcurl's URL parser.
#include "http_origin.h"

#include <cctype>
#include <memory>

#include <curl/curl.h>

#include "build_config.h"

namespace tavro
{
namespace
{
struct CurlUrlCleanup
{
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string UrlPart(CURLU* url, CURLUPart what, unsigned flags)
{
  char* part = nullptr;
  if (curl_url_get(url, what, &part, flags) != CURLUE_OK || part == nullptr)
    return std::string();
  // libcurl allocated the part, so it is copied before curl_free gives it back.
  std::string text = part;
  curl_free(part);
  return text;
}
} // namespace

std::optional<Origin> HttpOrigin(const char* address)
{
  std::unique_ptr<CURLU, CurlUrlCleanup> url(curl_url());
  // With no flags set, an address without a scheme does not parse and so has no origin.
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

bool IsServiceOrigin(const Origin& origin)
{
  // Parsed once, at the first call. Were the base address not plain HTTP, no origin would match
  // and BeginHop would send no cookie.
  static const std::optional<Origin> service = HttpOrigin(TAVRO_API_BASE_URL);
  return service && origin == *service;
}
} // namespace tavro
