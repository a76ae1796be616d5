// Where libcurl sends the add-on's requests in tests: to the fake service, as an HTTP proxy.
#pragma once

#include <string>

namespace test_support
{
// Sets http_proxy for this process and the programs it starts, and clears no_proxy and NO_PROXY,
// so that the environment the tests run in can't change where requests go.
void RouteRequestsTo(const std::string& proxyUrl);
// The same for a proxy on a loopback port.
void RouteRequestsToPort(int port);
} // namespace test_support
