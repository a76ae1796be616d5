// One kept connection's socket as cpp-httplib reads and writes a request on it.
#include "socket_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace tavro_fake
{
namespace
{
// Polls the socket before each receive and send, so that a silent peer is given up on after a
// timeout. read fetches a block into m_buffer and hands it out piece by piece from m_next, going
// back to the socket only when the block is used up. Calls interrupted by a signal are repeated.
constexpr std::size_t kReadBlock = 4096;

int WaitFor(int socket, short events, int milliseconds)
{
  pollfd entry{socket, events, 0};
  int ready = 0;
  do
    ready = poll(&entry, 1, milliseconds);
  while (ready < 0 && errno == EINTR);
  return ready;
}

void AddressOf(const sockaddr_in& address, std::string& ip, int& port)
{
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(address.sin_port);
}
} // namespace

int WaitReadable(int socket, int milliseconds)
{
  const int ready = WaitFor(socket, POLLIN, milliseconds);
  // poll also reports a hang-up or an error as ready, so 1 can mean a closed connection, which
  // only the following recv tells apart.
  return ready < 0 ? -1 : (ready > 0 ? 1 : 0);
}

bool SocketStream::is_readable() const
{
  // Buffered bytes come first: the peer may have sent all it has to send, and polling would then
  // wait in vain.
  return HasBuffered() || WaitFor(m_socket, POLLIN, m_readTimeoutMs) > 0;
}

bool SocketStream::is_writable() const
{
  return WaitFor(m_socket, POLLOUT, m_writeTimeoutMs) > 0;
}

ssize_t SocketStream::read(char* data, std::size_t size)
{
  if (!HasBuffered())
  {
    if (!is_readable())
      return -1;
    m_buffer.resize(kReadBlock);
    ssize_t got = 0;
    do
      got = recv(m_socket, &m_buffer[0], m_buffer.size(), 0);
    while (got < 0 && errno == EINTR);
    // Cut to what arrived, so that after a close or an error no stale bytes pass for data.
    m_buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    m_next = 0;
    // 0 is the peer's orderly close, -1 an error.
    if (got <= 0)
      return got;
  }
  // If 300 bytes arrived and 256 are asked for, this call gives 256 and the next one the other 44,
  // without touching the socket.
  const std::size_t taken = std::min(size, m_buffer.size() - m_next);
  std::memcpy(data, m_buffer.data() + m_next, taken);
  m_next += taken;
  return static_cast<ssize_t>(taken);
}

ssize_t SocketStream::write(const char* data, std::size_t size)
{
  if (!is_writable())
    return -1;
  ssize_t sent = 0;
  // MSG_NOSIGNAL makes a connection closed by the peer an error return; SIGPIPE would by default
  // end the process.
  do
    sent = send(m_socket, data, size, MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  // Can be less than size; sending the rest is up to the caller.
  return sent;
}

void SocketStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
  sockaddr_in address{};
  socklen_t size = sizeof address;
  // On failure ip and port keep the values that the caller passed in.
  if (getpeername(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    AddressOf(address, ip, port);
}

void SocketStream::get_local_ip_and_port(std::string& ip, int& port) const
{
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    AddressOf(address, ip, port);
}
} // namespace tavro_fake
