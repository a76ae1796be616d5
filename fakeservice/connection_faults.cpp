// Faults written straight to the connection's socket: a silent close and a reset mid-body; and a
// port that never completes a connection.
#include "connection_faults.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavro_fake
{
namespace
{

// Replacing the descriptor closes the connection (its last reference) without a race against
// the server library, which still owns the descriptor number and closes it later.
void ReplaceWithDevNull(int socket)
{
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0)
    return;
  dup2(devNull, socket);
  close(devNull);
}

bool SendAll(int socket, const std::string& data)
{
  std::size_t sent = 0;
  while (sent < data.size())
  {
    const ssize_t n = send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

void CloseWithoutReply(int socket)
{
  if (socket >= 0)
    ReplaceWithDevNull(socket);
}

void ResetMidBody(int socket, const std::string& body)
{
  if (socket < 0)
    return;
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  SendAll(socket, head + body.substr(0, body.size() / 2));
  linger hardClose{1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &hardClose, sizeof hardClose);
  ReplaceWithDevNull(socket);
}

int HoldUnansweredPort()
{
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener, 0) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return -1;
  // Linux drops the SYN of a connection to a listener whose accept queue is full, so the client
  // waits in its connect until its own time-out. A backlog of 0 queues one connection; a few
  // that are never accepted fill the queue for good.
  constexpr int kFillers = 3;
  for (int i = 0; i < kFillers; ++i)
  {
    const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (filler >= 0)
      connect(filler, reinterpret_cast<sockaddr*>(&address), size);
  }
  return ntohs(address.sin_port);
}

} // namespace tavro_fake
