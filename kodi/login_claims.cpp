// The logins that this process's accounts hold.
#include "login_claims.h"

#include <algorithm>
#include <utility>

namespace tavro_kodi
{
std::optional<std::string> LoginClaims::Claim(const std::string& login, unsigned account,
                                              const void* holder, const std::string& name)
{
  // Check and entry share one lock, so two accounts cannot both find the login free. A second
  // holder of the same account passes the check and gets its own entry.
  const std::lock_guard<std::mutex> lock(m_mutex);
  for (const Held& held : m_held)
    if (held.login == login && held.account != account)
      return held.name;
  m_held.push_back(Held{login, account, holder, name});
  return std::nullopt;
}

void LoginClaims::Release(const void* holder)
{
  const std::lock_guard<std::mutex> lock(m_mutex);
  // Matched by holder, not by login, so an account's other holder keeps its claim.
  m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                              [holder](const Held& held) { return held.holder == holder; }),
               m_held.end());
}

LoginClaims& LoginClaims::OfProcess()
{
  static LoginClaims claims;
  return claims;
}

LoginClaim::LoginClaim(LoginClaims& claims, const std::string& login, unsigned account,
                       const std::string& name)
    : m_claims(claims)
{
  // When this throws, nothing was claimed, and the destructor, which does not run for an
  // unfinished object, has nothing to release.
  if (std::optional<std::string> by = claims.Claim(login, account, this, name))
    throw Taken{std::move(*by)};
}

LoginClaim::~LoginClaim()
{
  m_claims.Release(this);
}
} // namespace tavro_kodi
