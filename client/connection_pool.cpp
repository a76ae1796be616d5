// The idle multi handles of one client, and their kept connections.
#include "connection_pool.h"

namespace tavro
{
namespace
{
// Idle handles kept: a media center seldom calls from more threads at once than this; the handle
// of a call beyond them closes its connections when the call ends.
constexpr std::size_t kIdleHandlesKept = 4;
// Connections kept by one handle: as many as one call has exchanges in flight.
constexpr long kConnectionsPerHandle = 6;
} // namespace

ConnectionPool::~ConnectionPool()
{
  for (CURLM* multi : m_idle)
    curl_multi_cleanup(multi);
}

CURLM* ConnectionPool::Take()
{
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_idle.empty())
    {
      CURLM* const multi = m_idle.back();
      m_idle.pop_back();
      return multi;
    }
  }
  CURLM* const multi = curl_multi_init();
  if (multi != nullptr)
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kConnectionsPerHandle);
  return multi;
}

void ConnectionPool::GiveBack(CURLM* multi)
{
  if (multi == nullptr)
    return;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_idle.size() < kIdleHandlesKept)
    {
      m_idle.push_back(multi);
      return;
    }
  }
  curl_multi_cleanup(multi);
}

ConnectionPool::Lease::Lease(ConnectionPool& pool) : m_pool(pool), m_multi(pool.Take()) {}

ConnectionPool::Lease::~Lease()
{
  m_pool.GiveBack(m_multi);
}
} // namespace tavro
