// The client's exchanges in flight, counted.
#include "exchange_slots.h"

#include <algorithm>
#include <chrono>

namespace tavro
{
std::size_t ExchangeSlots::Take(std::size_t wanted, const std::atomic<bool>* stop)
{
  const auto stopped = [stop] { return stop != nullptr && stop->load(); };
  std::unique_lock<std::mutex> lock(m_mutex);
  // The stop flag is set on another thread, which does not wake this one: it is looked at often.
  while (m_free == 0 && !stopped())
    m_freed.wait_for(lock, std::chrono::milliseconds(100));
  if (stopped())
    return 0;
  const std::size_t taken = std::min(wanted, m_free);
  m_free -= taken;
  return taken;
}

void ExchangeSlots::GiveBack(std::size_t count)
{
  if (count == 0)
    return;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_free += count;
  }
  m_freed.notify_all();
}
namespace
{
thread_local std::size_t t_atOnce = 0;
} // namespace

AtOnceScope::AtOnceScope(std::size_t most) : m_before(t_atOnce)
{
  t_atOnce = most;
}

AtOnceScope::~AtOnceScope()
{
  t_atOnce = m_before;
}

std::size_t ThreadAtOnce()
{
  return t_atOnce;
}
} // namespace tavro
