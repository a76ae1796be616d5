// Where an address leads, and whether it is the service's own host and port: the only ones that
// see the session cookie.
#pragma once

#include <optional>
#include <string>

namespace tavro
{
// An address's host, in lower case as names compare without case, and its port.
struct Origin
{
  std::string host;
  std::string port;
  bool operator==(const Origin& other) const { return host == other.host && port == other.port; }
};

// The origin of a plain HTTP address; none for any other scheme or an address that is none.
std::optional<Origin> HttpOrigin(const char* address);

// Whether the origin is the service's own.
bool IsServiceOrigin(const Origin& origin);
} // namespace tavro
