// Where libcurl sends the add-on's requests in tests: to the fake service, as an HTTP proxy.
#include "proxy_route.h"

#include <cstdlib>

namespace test_support
{
void RouteRequestsTo(const std::string& proxyUrl)
{
  setenv("http_proxy", proxyUrl.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
}

void RouteRequestsToPort(int port)
{
  RouteRequestsTo("http://127.0.0.1:" + std::to_string(port));
}
} // namespace test_support
