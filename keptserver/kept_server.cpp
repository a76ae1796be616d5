// A cpp-httplib server whose connections carry many requests each, with waits between them that
// a stop ends at once.
#include "kept_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace tavro_kept
{
namespace
{
constexpr int kWaitSliceMs = 10; // how soon a stop ends a wait for the next request
} // namespace

KeptServer::KeptServer(const Limits& limits) : m_limits(limits)
{
  const int workers = limits.workers;
  new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  set_read_timeout(limits.readTimeoutMs / 1000, limits.readTimeoutMs % 1000 * 1000);
  set_write_timeout(limits.writeTimeoutMs / 1000, limits.writeTimeoutMs % 1000 * 1000);
  // What the Keep-Alive header of each answer says.
  set_keep_alive_max_count(limits.maxRequests);
}

// The server library's own loop over a connection's requests, with the connection's own waits
// between them.
bool KeptServer::process_and_close_socket(socket_t socket)
{
  // An answer may still go out in several writes (its chunks, or a body written in pieces);
  // without this each piece after the first would wait for the client's delayed acknowledgement.
  const int yes = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  std::unique_ptr<Connection> connection = Open(socket);
  SocketStream stream(socket, m_limits.readTimeoutMs, m_limits.writeTimeoutMs,
                      [&connection] { connection->Answered(); });
  const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
  bool served = true;
  for (int requests = 0; served && requests < m_limits.maxRequests; ++requests)
  {
    if (!connection->AwaitRequest(stream, stopping))
      break;
    bool closed = false;
    const bool last = requests + 1 == m_limits.maxRequests || stopping();
    served = ServeOne(*this, stream, last, closed, 0);
    served = stream.Flush() && served;
    connection->Answered();
    served = served && !closed && !connection->Ends();
  }
  connection.reset();
  shutdown(socket, SHUT_RDWR);
  close(socket);
  return served;
}

bool AwaitBytes(int socket, int milliseconds, const std::function<bool()>& ends)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;)
  {
    const int ready = WaitReadable(socket, kWaitSliceMs);
    if (ready != 0)
      return ready > 0;
    if (ends() || std::chrono::steady_clock::now() >= deadline)
      return false;
  }
}
} // namespace tavro_kept
