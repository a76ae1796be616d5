// Connections that the fake and its replay keep open between requests, and what they count of
// them.
#pragma once

#include "fake_service.h"
#include "kept_server.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

namespace tavro_fake
{
using tavro_kept::SocketStream;

// The connections of one service, across its restarts. Thread-safe.
class ConnectionBook
{
public:
  // A kept connection idle this long is closed; so is a new one that sends no request for this
  // long, or a second if the time-out is shorter.
  void SetIdleTimeout(int milliseconds);
  int IdleTimeout() const;
  // Closes every kept connection that waits for its next request now, or whose answer is out,
  // before it returns.
  void CloseIdle();
  ConnectionCounts Counts() const;
  void ClearCounts(); // the counts start again; the requests in flight stay in flight

  // For the server: a connection accepted, waiting for its request, answering one, ended.
  int Open(int socket);
  bool AwaitRequest(int id, const SocketStream& stream, const std::function<bool()>& stopping);
  void RequestBegun(int id);
  void RequestDone(int id);
  void Close(int id);

private:
  struct Connection
  {
    int socket = -1;
    int served = 0;             // requests begun on it
    bool idle = false;          // a kept connection waiting for its next request
    bool closed = false;        // closed by CloseIdle
    bool closeOnceIdle = false; // to be closed by CloseIdle as it comes to wait
    bool inFlight = false;
  };
  Connection& At(int id) { return m_open.at(id); }

  mutable std::mutex m_mutex;
  std::condition_variable m_changed; // a connection marked closeOnceIdle closed or ended
  std::map<int, Connection> m_open;
  int m_nextId = 0;
  std::atomic<int> m_idleMs{5000};
  int m_accepted = 0;
  int m_inFlight = 0;
  int m_mostInFlight = 0;
  std::map<int, int> m_requestsOf; // per connection id, since the counts started
};

// The server of the fake and of its replay: many requests on each connection, a worker thread
// for each of up to 64 connections at once, and a stop that ends idle connections at once.
class KeptServer : public tavro_kept::KeptServer
{
public:
  explicit KeptServer(ConnectionBook& book);

private:
  std::unique_ptr<Connection> Open(int socket) override;
  ConnectionBook& m_book;
};

// The socket of the connection whose request this thread answers; -1 outside a request.
int CurrentConnectionSocket();
// The connection whose request this thread answers ends with this answer: a fault has closed it.
void EndCurrentConnection();
} // namespace tavro_fake
