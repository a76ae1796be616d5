// Connections that the fake and its replay keep open between requests, and what they count of
// them.
#include "kept_connections.h"

#include "socket_stream.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace tavro_fake
{
namespace
{
constexpr int kWorkerThreads = 64;
constexpr int kMaxRequests = 1000; // on one connection, as common web servers allow
constexpr int kReadTimeoutMs = 2000;
constexpr int kWriteTimeoutMs = 5000;
constexpr int kFirstRequestMs = 1000; // the least wait for a new connection's first request
constexpr int kWaitSliceMs = 10;      // how soon a stop or CloseIdle ends an idle wait

thread_local int t_socket = -1;
thread_local int t_connection = -1;
thread_local bool t_end = false;

// The thread's connection while it serves one.
struct Serving
{
  Serving(int socket, int id)
  {
    t_socket = socket;
    t_connection = id;
    t_end = false;
  }
  ~Serving()
  {
    t_socket = -1;
    t_connection = -1;
  }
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
  const auto start = std::chrono::steady_clock::now();
  for (;;)
  {
    const int ready = WaitReadable(socket, kWaitSliceMs);
    const int limit = first ? std::max(IdleTimeout(), kFirstRequestMs) : IdleTimeout();
    const bool late = std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(limit);
    std::lock_guard<std::mutex> lock(m_mutex);
    Connection& connection = At(id);
    if (connection.closed)
      return false;
    if (ready != 0 || late || stopping())
    {
      connection.idle = false;
      return ready > 0;
    }
  }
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

KeptServer::KeptServer(ConnectionBook& book) : m_book(book)
{
  new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  set_read_timeout(kReadTimeoutMs / 1000);
  // What the Keep-Alive header of each answer says.
  set_keep_alive_max_count(kMaxRequests);
  set_keep_alive_timeout((book.IdleTimeout() + 999) / 1000);
  set_pre_routing_handler(
      [this](const httplib::Request&, httplib::Response&)
      {
        m_book.RequestBegun(t_connection);
        return HandlerResponse::Unhandled;
      });
}

// The server library's own loop over a connection's requests, with waits between them that a
// stop and CloseIdle end at once, and the counts.
bool KeptServer::process_and_close_socket(socket_t socket)
{
  // An answer's head and body go out in separate writes; without this the body of each answer
  // but a connection's first would wait for the client's delayed acknowledgement.
  const int yes = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  const int id = m_book.Open(socket);
  const Serving serving(socket, id);
  SocketStream stream(socket, kReadTimeoutMs, kWriteTimeoutMs,
                      [this, id] { m_book.RequestDone(id); });
  const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
  bool served = true;
  for (int requests = 0; served && requests < kMaxRequests; ++requests)
  {
    if (!m_book.AwaitRequest(id, stream, stopping))
      break;
    bool closed = false;
    served = process_request(stream, requests + 1 == kMaxRequests || stopping(), closed, nullptr);
    m_book.RequestDone(id);
    served = served && !closed && !t_end;
  }
  m_book.Close(id);
  shutdown(socket, SHUT_RDWR);
  close(socket);
  return served;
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
