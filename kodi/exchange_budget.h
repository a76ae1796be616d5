// How many exchanges with the service one client may have in flight at once, as the service and
// the player allow.
#pragma once

#include <chrono>

namespace tavro_kodi
{
// At most six; a 429 or 503 halves it, down to one, and each quiet minute since gives one back.
// While a stream plays, at most two, so that the guide does not starve the picture.
class ExchangeBudget
{
public:
  using Clock = std::chrono::steady_clock;
  static constexpr unsigned kMost = 6;
  static constexpr unsigned kWhilePlaying = 2;

  unsigned Limit(Clock::time_point now) const;
  // The service answered 429 or 503: it asks for fewer requests.
  void Throttled(Clock::time_point now);
  // A stream plays until then, as far as the front end knows.
  void PlayingUntil(Clock::time_point until);

private:
  unsigned Earned(Clock::time_point now) const; // the limit without the player's

  unsigned m_base = kMost;   // the limit at the last halving
  Clock::time_point m_since; // the last halving
  Clock::time_point m_playingUntil;
};
} // namespace tavro_kodi
