// One kept connection's socket as cpp-httplib reads and writes a request on it.
#include "socket_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tavro_kept
{
namespace
{
constexpr std::size_t kReadBlock = 4096;
constexpr std::size_t kLongestHead = 64 * 1024; // past it, an answer's end is not followed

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
  return ready < 0 ? -1 : (ready > 0 ? 1 : 0);
}

bool SocketStream::is_readable() const
{
  return HasBuffered() || WaitFor(m_socket, POLLIN, m_readTimeoutMs) > 0;
}

bool SocketStream::is_writable() const
{
  return WaitFor(m_socket, POLLOUT, m_writeTimeoutMs) > 0;
}

ssize_t SocketStream::read(char* data, std::size_t size)
{
  // A request is read only once the answer before it is over.
  Flush();
  m_out = Out::Head;
  m_head.clear();
  if (!HasBuffered())
  {
    if (!is_readable())
      return -1;
    m_buffer.resize(kReadBlock);
    ssize_t got = 0;
    do
      got = recv(m_socket, &m_buffer[0], m_buffer.size(), 0);
    while (got < 0 && errno == EINTR);
    m_buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    m_next = 0;
    if (got <= 0)
      return got;
  }
  const std::size_t taken = std::min(size, m_buffer.size() - m_next);
  std::memcpy(data, m_buffer.data() + m_next, taken);
  m_next += taken;
  return static_cast<ssize_t>(taken);
}

bool SocketStream::HeadEndsAnswer()
{
  const auto end = m_head.find("\r\n\r\n");
  if (end == std::string::npos)
    return false;
  const std::size_t bodyBytes = m_head.size() - (end + 4);
  std::string head = m_head.substr(0, end + 2);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto length = head.find("\r\ncontent-length:");
  m_out = Out::Other;
  if (head.find("\r\ntransfer-encoding: chunked\r\n") != std::string::npos)
    m_out = Out::Chunked;
  else if (length != std::string::npos)
  {
    const std::size_t announced = std::strtoull(head.c_str() + length + 17, nullptr, 10);
    if (bodyBytes >= announced)
      return true;
    m_left = announced - bodyBytes;
    m_out = Out::Length;
  }
  return false;
}

bool SocketStream::EndsAnswer(const char* data, std::size_t size)
{
  switch (m_out)
  {
  case Out::Head:
    m_head.append(data, std::min(size, kLongestHead));
    if (m_head.size() >= kLongestHead)
      m_out = Out::Other;
    return m_out == Out::Head && HeadEndsAnswer();
  case Out::Length:
    if (size < m_left)
    {
      m_left -= size;
      return false;
    }
    m_out = Out::Other;
    return true;
  case Out::Chunked:
    if (size != 5 || std::memcmp(data, "0\r\n\r\n", 5) != 0)
      return false;
    m_out = Out::Other;
    return true;
  case Out::Other:
    return false;
  }
  return false;
}

ssize_t SocketStream::Send(const char* data, std::size_t size)
{
  if (!is_writable())
    return -1;
  ssize_t sent = 0;
  do
    sent = send(m_socket, data, size, MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  return sent;
}

bool SocketStream::Flush()
{
  std::size_t done = 0;
  while (done < m_held.size())
  {
    const ssize_t sent = Send(m_held.data() + done, m_held.size() - done);
    if (sent < 0)
      break;
    done += static_cast<std::size_t>(sent);
  }
  const bool flushed = done == m_held.size();
  m_held.clear();
  return flushed;
}

ssize_t SocketStream::write(const char* data, std::size_t size)
{
  const bool inHead = m_out == Out::Head;
  const bool ends = EndsAnswer(data, size);
  if (ends && m_answered)
    m_answered();
  // The head waits for the body that it announces. Sent apart, head and body leave as packets of
  // their own, and a sender that paces its packets (this machine's BBR does) spaces the body's
  // first from the head: about 2 ms more for each date's answer over the 50 ms line
  // (docs/maintainers.md, "Over a line": Kodi 20.1, the whole guide).
  if (inHead && !ends && (m_out == Out::Head || m_out == Out::Length))
  {
    m_held.append(data, size);
    return static_cast<ssize_t>(size);
  }
  if (m_held.empty())
    return Send(data, size);
  m_held.append(data, size);
  return Flush() ? static_cast<ssize_t>(size) : -1;
}

void SocketStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
  sockaddr_in address{};
  socklen_t size = sizeof address;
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
} // namespace tavro_kept
