// Whether the Tavro TV service can be reached at all, asked before the add-on signs in.
//
// The add-on reports a refused sign-in and an unreachable service alike (status 6 and one
// notification), so the host tells them apart by opening a connection itself first.
#include "service_check.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pvrhost_cli
{
namespace
{
std::string Env(const char* name)
{
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Splits "scheme://host:port/path" (scheme and path optional) into host and port.
void HostAndPort(std::string address, const std::string& defaultPort, std::string& host,
                 std::string& port)
{
  const size_t scheme = address.find("://");
  if (scheme != std::string::npos)
    address.erase(0, scheme + 3);
  address = address.substr(0, address.find('/'));
  const size_t at = address.rfind('@');
  if (at != std::string::npos)
    address.erase(0, at + 1);
  const size_t colon = address.rfind(':');
  const bool bracketed = !address.empty() && address[0] == '[';
  if (colon != std::string::npos && (!bracketed || address[colon - 1] == ']'))
  {
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
  }
  else
  {
    host = address;
    port = defaultPort;
  }
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
}

// libcurl's rule: "*" or a listed name that is the host or a domain above it.
bool Bypassed(const std::string& host)
{
  std::string list = Env("no_proxy");
  if (list.empty())
    list = Env("NO_PROXY");
  size_t start = 0;
  while (start <= list.size())
  {
    size_t end = list.find(',', start);
    if (end == std::string::npos)
      end = list.size();
    std::string name = list.substr(start, end - start);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (!name.empty() && name[0] == '.')
      name.erase(0, 1);
    if (name == "*" || (!name.empty() && host.size() >= name.size() &&
                        host.compare(host.size() - name.size(), name.size(), name) == 0 &&
                        (host.size() == name.size() || host[host.size() - name.size() - 1] == '.')))
      return true;
    start = end + 1;
  }
  return false;
}

bool Connects(const addrinfo& address, int timeoutSeconds)
{
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                        address.ai_protocol);
  if (fd < 0)
    return false;
  bool connected = connect(fd, address.ai_addr, address.ai_addrlen) == 0;
  if (!connected && errno == EINPROGRESS)
  {
    pollfd wait = {fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof(error);
    connected = poll(&wait, 1, timeoutSeconds * 1000) == 1 &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  close(fd);
  return connected;
}
} // namespace

// The address without a user name and password, which a proxy address may carry.
static std::string WithoutCredentials(const std::string& address)
{
  const size_t scheme = address.find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t end = address.find_first_of("/?#", start);
  const size_t at = address.rfind('@', end == std::string::npos ? address.size() : end);
  if (at == std::string::npos || at < start)
    return address;
  return address.substr(0, start) + address.substr(at + 1);
}

std::string ServiceRoute::Describe() const
{
  return proxy.empty() ? apiBase
                       : apiBase + " (through the proxy " + WithoutCredentials(proxy) + ")";
}

ServiceRoute RouteTo(const std::string& apiBase)
{
  ServiceRoute route;
  route.apiBase = apiBase;
  std::string apiHost;
  std::string apiPort;
  HostAndPort(apiBase, "80", apiHost, apiPort);
  // libcurl reads only the lower-case http_proxy for http addresses.
  std::string proxy = Env("http_proxy");
  if (proxy.empty())
    proxy = Env("all_proxy");
  if (proxy.empty())
    proxy = Env("ALL_PROXY");
  if (!proxy.empty() && !Bypassed(apiHost))
  {
    route.proxy = proxy;
    HostAndPort(proxy, "1080", route.host, route.port);
  }
  else
  {
    route.host = apiHost;
    route.port = apiPort;
  }
  return route;
}

bool Accepts(const ServiceRoute& route, int timeoutSeconds)
{
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(route.host.c_str(), route.port.c_str(), &hints, &found) != 0)
    return false;
  bool accepted = false;
  for (const addrinfo* a = found; a != nullptr && !accepted; a = a->ai_next)
    accepted = Connects(*a, timeoutSeconds);
  freeaddrinfo(found);
  return accepted;
}
} // namespace pvrhost_cli
