// How many exchanges with the service one client may have in flight at once.
#include "exchange_budget.h"

#include <algorithm>

namespace tavro_kodi
{
unsigned ExchangeBudget::Earned(Clock::time_point now) const
{
  if (m_base >= kMost)
    return kMost;
  const auto quiet = std::chrono::duration_cast<std::chrono::minutes>(now - m_since).count();
  return static_cast<unsigned>(std::min<long long>(kMost, m_base + std::max<long long>(quiet, 0)));
}

unsigned ExchangeBudget::Limit(Clock::time_point now) const
{
  const unsigned earned = Earned(now);
  return now < m_playingUntil ? std::min(earned, kWhilePlaying) : earned;
}

void ExchangeBudget::Throttled(Clock::time_point now)
{
  m_base = std::max(1u, Earned(now) / 2);
  m_since = now;
}

void ExchangeBudget::PlayingUntil(Clock::time_point until)
{
  m_playingUntil = std::max(m_playingUntil, until);
}
} // namespace tavro_kodi
