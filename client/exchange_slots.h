// How many exchanges one client has in flight at once, across all its callers' threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tavro
{
class ExchangeSlots
{
public:
  explicit ExchangeSlots(std::size_t count) : m_free(count) {}
  ExchangeSlots(const ExchangeSlots&) = delete;
  ExchangeSlots& operator=(const ExchangeSlots&) = delete;

  // Takes up to `wanted` slots, waiting until one is free; 0 once the stop flag, when there is
  // one, is set. A caller never waits while it holds slots: it gives them back first.
  std::size_t Take(std::size_t wanted, const std::atomic<bool>* stop);
  void GiveBack(std::size_t count);

private:
  std::mutex m_mutex; // guards m_free
  std::condition_variable m_freed;
  std::size_t m_free;
};
// The most exchanges that one call of this thread runs at once, while the scope lives: for a
// front end whose own budget of exchanges counts each of its calls as that many.
class AtOnceScope
{
public:
  explicit AtOnceScope(std::size_t most);
  ~AtOnceScope();
  AtOnceScope(const AtOnceScope&) = delete;
  AtOnceScope& operator=(const AtOnceScope&) = delete;

private:
  std::size_t m_before;
};

// The thread's most exchanges at once for one call; 0 for none of its own.
std::size_t ThreadAtOnce();
} // namespace tavro
