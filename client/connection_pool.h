// The connections that one client keeps between its exchanges: a few idle libcurl multi handles,
// each with a connection cache of its own. A call takes one, runs its exchanges on it and gives
// it back, so that no connection is ever used by two threads at once (libcurl shares none safely
// between threads that run at the same time).
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include <curl/curl.h>

namespace tavro
{
class ConnectionPool
{
public:
  ConnectionPool() = default;
  ~ConnectionPool(); // closes the idle connections
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // A multi handle for one call, while it lasts; none when libcurl could make none.
  class Lease
  {
  public:
    explicit Lease(ConnectionPool& pool);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    CURLM* Get() const { return m_multi; }

  private:
    ConnectionPool& m_pool;
    CURLM* m_multi;
  };

private:
  CURLM* Take();
  void GiveBack(CURLM* multi);

  std::mutex m_mutex; // guards m_idle
  std::vector<CURLM*> m_idle;
};
} // namespace tavro
