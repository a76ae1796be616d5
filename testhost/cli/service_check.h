// Whether the Tavro TV service can be reached at all, asked before the add-on signs in.
#pragma once

#include <string>

namespace pvrhost_cli
{
// Where the add-on's requests go: the HTTP proxy that libcurl takes from the environment for
// the API base address, or the address's own host.
struct ServiceRoute
{
  std::string apiBase;
  std::string proxy; // empty when the requests go straight to the host
  std::string host;  // the host and port that a connection is opened to
  std::string port;
  std::string Describe() const;
};

ServiceRoute RouteTo(const std::string& apiBase);
// True once a TCP connection to the route's host is accepted (and closed, sending nothing).
bool Accepts(const ServiceRoute& route, int timeoutSeconds);
} // namespace pvrhost_cli
