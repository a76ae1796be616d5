// HTTP GETs with libcurl, as the tests of the fake service send them.
#pragma once

#include <curl/curl.h>

#include <string>

namespace tavro_fake_test
{

struct Reply
{
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string contentType;
  long redirects = 0;
};

struct GetOptions
{
  std::string proxy; // "http://127.0.0.1:PORT": absolute-form targets, as the add-on sends
  const char* cookie = nullptr; // the Cookie header value; null sends none
  bool follow = true;
  long maxRedirects = 10;
};

Reply Get(const std::string& url, const GetOptions& options);

// A libcurl handle kept across requests, so that they go on one connection while the fake
// keeps it open; libcurl opens another when it finds the connection closed.
class KeptClient
{
public:
  explicit KeptClient(GetOptions options);
  ~KeptClient();
  KeptClient(const KeptClient&) = delete;
  KeptClient& operator=(const KeptClient&) = delete;
  Reply Get(const std::string& url);

private:
  CURL* m_curl;
  GetOptions m_options;
};

// The add-on's view of the fake: a path below the API base, sent through the proxy at `proxy`.
std::string ApiUrl(const std::string& functionAndQuery);

} // namespace tavro_fake_test
