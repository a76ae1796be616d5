// The texts of one request: the API call's address and the Cookie header.
#include "request_text.h"

#include <curl/curl.h>

#include "api_names.h"
#include "build_config.h"

namespace tavro
{
namespace
{
// Builds the address and Cookie texts from name and value pairs. Query keys and values are
// percent-encoded through libcurl, while function names and cookies go in unchanged.
constexpr std::string_view kBaseUrl = TAVRO_API_BASE_URL;
// The size test comes first: on a shorter base address the subtraction would wrap round.
static_assert(kBaseUrl.size() > api::kBasePath.size() &&
                  kBaseUrl.substr(kBaseUrl.size() - api::kBasePath.size()) == api::kBasePath,
              "the API's base address ends with the API's base path");
} // namespace

std::string BuildApiUrl(const std::string& name, const ParamList& params)
{
  std::string url = TAVRO_API_BASE_URL;
  url += name;
  // Only the first parameter follows '?': cid 5 gives ?cid=5, and an empty list leaves the address
  // bare.
  char separator = '?';
  for (const auto& [key, value] : params)
  {
    url += separator;
    url += EncodeQueryText(key);
    url += '=';
    url += EncodeQueryText(value);
    separator = '&';
  }
  return url;
}

std::string BuildCookieText(const ParamList& cookies)
{
  std::string text;
  bool first = true;
  for (const auto& [name, value] : cookies)
  {
    if (!first)
      text += "; ";
    first = false;
    text += name;
    text += '=';
    text += value;
  }
  return text;
}

std::string EncodeQueryText(const std::string& text)
{
  std::string encoded;
  if (text.empty())
    return encoded;
  char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  // curl owns this buffer: it is copied, then released with curl_free. A null result gives an
  // empty text.
  if (escaped != nullptr)
  {
    encoded = escaped;
    curl_free(escaped);
  }
  return encoded;
}
std::string ApiHost()
{
  std::string host;
  CURLU* url = curl_url();
  char* part = nullptr;
  // A failed step leaves host empty and part null, which both releases below accept.
  if (url != nullptr && curl_url_set(url, CURLUPART_URL, TAVRO_API_BASE_URL, 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK)
    host = part;
  curl_free(part);
  curl_url_cleanup(url);
  return host;
}
} // namespace tavro
