// Connections that the fake and its replay keep open between requests, and what they count of
// them.
#include "kept_connections.h"

#include <sys/socket.h>

#include <algorithm>

namespace tavro_fake
{
namespace
{
constexpr int kFirstRequestMs = 1000; // the least wait for a new connection's first request

thread_local int t_socket = -1;
thread_local int t_connection = -1;
thread_local bool t_end = false;

// A connection in the book, and the thread's connection while it serves it.
class BookedConnection : public tavro_kept::KeptServer::Connection
{
public:
  BookedConnection(ConnectionBook& book, int socket) : m_book(book), m_id(book.Open(socket))
  {
    t_socket = socket;
    t_connection = m_id;
    t_end = false;
  }
  ~BookedConnection() override
  {
    m_book.Close(m_id);
    t_socket = -1;
    t_connection = -1;
  }
  bool AwaitRequest(const SocketStream& stream, const std::function<bool()>& stopping) override
  {
    return m_book.AwaitRequest(m_id, stream, stopping);
  }
  void Answered() override { m_book.RequestDone(m_id); }
  bool Ends() const override { return t_end; }

private:
  ConnectionBook& m_book;
  const int m_id;
};
} // namespace

void ConnectionBook::SetIdleTimeout(int milliseconds)
{
  m_idleMs = std::max(milliseconds, 1);
}

int ConnectionBook::IdleTimeout() const
{
  return m_idleMs;
}

// A kept connection whose answer is out but whose thread has not yet come back to wait for the
// next request is closed as that thread comes back, which this waits for.
void ConnectionBook::CloseIdle()
{
  std::unique_lock<std::mutex> lock(m_mutex);
  for (auto& [id, connection] : m_open)
    if (connection.idle && !connection.closed)
    {
      shutdown(connection.socket, SHUT_RDWR);
      connection.closed = true;
    }
    else if (connection.served > 0 && !connection.inFlight && !connection.closed)
      connection.closeOnceIdle = true;
  m_changed.wait(lock,
                 [this]
                 {
                   return std::none_of(m_open.begin(), m_open.end(),
                                       [](const auto& open) {
                                         return open.second.closeOnceIdle && !open.second.closed;
                                       });
                 });
}

ConnectionCounts ConnectionBook::Counts() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  ConnectionCounts counts;
  counts.accepted = m_accepted;
  counts.open = static_cast<int>(std::count_if(
      m_open.begin(), m_open.end(), [](const auto& open) { return !open.second.closed; }));
  counts.inFlight = m_inFlight;
  counts.mostInFlight = m_mostInFlight;
  for (const auto& [id, requests] : m_requestsOf)
    counts.requestsPerConnection.push_back(requests);
  return counts;
}

void ConnectionBook::ClearCounts()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_accepted = 0;
  m_mostInFlight = m_inFlight;
  m_requestsOf.clear();
}

int ConnectionBook::Open(int socket)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  const int id = m_nextId++;
  m_open[id].socket = socket;
  ++m_accepted;
  return id;
}

// True once the next request's first bytes have come (or the peer closed, which the read then
// finds); false when the connection is to end: the server stops, the wait outlasts the idle
// time-out, or CloseIdle closed it.
bool ConnectionBook::AwaitRequest(int id, const SocketStream& stream,
                                  const std::function<bool()>& stopping)
{
  int socket = -1;
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    Connection& connection = At(id);
    if (connection.closeOnceIdle)
    {
      shutdown(connection.socket, SHUT_RDWR);
      connection.closed = true;
      m_changed.notify_all();
      return false;
    }
    if (stream.HasBuffered())
      return true;
    socket = connection.socket;
    first = connection.served == 0;
    connection.idle = !first;
  }
  const int limit = first ? std::max(IdleTimeout(), kFirstRequestMs) : IdleTimeout();
  const bool came = tavro_kept::AwaitBytes(socket, limit,
                                           [&]
                                           {
                                             std::lock_guard<std::mutex> lock(m_mutex);
                                             return At(id).closed || stopping();
                                           });
  std::lock_guard<std::mutex> lock(m_mutex);
  Connection& connection = At(id);
  connection.idle = false;
  return came && !connection.closed;
}

void ConnectionBook::RequestBegun(int id)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  Connection& connection = At(id);
  ++connection.served;
  connection.inFlight = true;
  // A request that had come already when CloseIdle came is answered, and the connection kept.
  if (connection.closeOnceIdle)
  {
    connection.closeOnceIdle = false;
    m_changed.notify_all();
  }
  m_mostInFlight = std::max(m_mostInFlight, ++m_inFlight);
  ++m_requestsOf[id];
}

void ConnectionBook::RequestDone(int id)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  Connection& connection = At(id);
  if (connection.inFlight)
    --m_inFlight;
  connection.inFlight = false;
}

void ConnectionBook::Close(int id)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_open.erase(id);
  m_changed.notify_all();
}

KeptServer::KeptServer(ConnectionBook& book) : tavro_kept::KeptServer(Limits()), m_book(book)
{
  // What the Keep-Alive header of each answer says.
  set_keep_alive_timeout((book.IdleTimeout() + 999) / 1000);
  set_pre_routing_handler(
      [this](const httplib::Request&, httplib::Response&)
      {
        m_book.RequestBegun(t_connection);
        return HandlerResponse::Unhandled;
      });
}

std::unique_ptr<tavro_kept::KeptServer::Connection> KeptServer::Open(int socket)
{
  return std::make_unique<BookedConnection>(m_book, socket);
}

std::string ConnectionsLine(const ConnectionCounts& counts)
{
  const auto& perConnection = counts.requestsPerConnection;
  const int most =
      perConnection.empty() ? 0 : *std::max_element(perConnection.begin(), perConnection.end());
  return "connections " + std::to_string(counts.accepted) + ", most requests in flight " +
         std::to_string(counts.mostInFlight) + ", most requests on one connection " +
         std::to_string(most);
}

int CurrentConnectionSocket()
{
  return t_socket;
}

void EndCurrentConnection()
{
  t_end = true;
}
} // namespace tavro_fake
