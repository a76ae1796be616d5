// One TCP connection to the fake, for what libcurl hides: which answers came on it, and when the
// fake closed it.
#include "raw_connection.h"

#include <cstddef>

#include "http_get.h"

#include <arpa/inet.h>
#include <linux/tcp.h> // tcp_info's count of segments with data, which glibc's lacks
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace tavro_fake_test
{
RawConnection::RawConnection(int port) : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
  // A safety net against a hung fake only.
  timeval limit{30, 0};
  // With the time-out set, a silent peer makes recv return -1 instead of blocking on: Get then
  // gives 0 and AwaitClose false.
  setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(port));
  connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

RawConnection::~RawConnection()
{
  close(m_socket);
}

int RawConnection::Get(const std::string& functionAndQuery)
{
  const std::string request =
      "GET " + ApiUrl(functionAndQuery) + " HTTP/1.1\r\nHost: api.tavro.tv\r\nAccept: */*\r\n\r\n";
  // MSG_NOSIGNAL turns a send on a closed connection into an error return; without it SIGPIPE
  // would end the test process.
  if (send(m_socket, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size()))
    return 0;
  std::size_t headEnd = std::string::npos;
  std::size_t total = std::string::npos;
  // The total is unknown until the whole head is in; a length found past headEnd belongs to the
  // body and is ignored. With headEnd at 60 and "Content-Length: 25", the number starts 16
  // characters in and the total is 60 + 4 + 25 = 89.
  while (total == std::string::npos || m_pending.size() < total)
  {
    char block[4096];
    const ssize_t got = recv(m_socket, block, sizeof block, 0);
    if (got <= 0)
      return 0;
    m_pending.append(block, static_cast<std::size_t>(got));
    headEnd = m_pending.find("\r\n\r\n");
    const auto length = m_pending.find("Content-Length: ");
    if (headEnd != std::string::npos && length != std::string::npos && length < headEnd)
      total = headEnd + 4 + std::strtoul(m_pending.c_str() + length + 16, nullptr, 10);
  }
  const int status = std::atoi(m_pending.c_str() + m_pending.find(' ') + 1);
  // Only this answer is removed. Bytes beyond it stay pending and make AwaitClose return false
  // without waiting.
  m_pending.erase(0, total);
  return status;
}

std::optional<unsigned> RawConnection::DataSegmentsIn() const
{
  tcp_info info{};
  socklen_t size = sizeof info;
  // The kernel may know a shorter tcp_info than the header does and sets size to what it filled
  // in, so the field counts only if it lies wholly within that.
  if (getsockopt(m_socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
      size < offsetof(tcp_info, tcpi_data_segs_in) + sizeof info.tcpi_data_segs_in)
    return std::nullopt;
  return info.tcpi_data_segs_in;
}

bool RawConnection::AwaitClose()
{
  char byte = 0;
  // recv gives 0 only on an orderly close; a time-out or a reset gives -1 and so false.
  return m_pending.empty() && recv(m_socket, &byte, 1, 0) == 0;
}
} // namespace tavro_fake_test
