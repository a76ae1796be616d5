// One kept connection's socket as cpp-httplib reads and writes a request on it.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace tavro_fake
{
// Reads are buffered, as the server library reads a request's head a byte at a time; the bytes
// of a request that came behind the last one wait in the buffer. Reads and writes wait at most
// their time-outs for the socket.
class SocketStream : public httplib::Stream
{
public:
  SocketStream(int socket, int readTimeoutMs, int writeTimeoutMs)
      : m_socket(socket), m_readTimeoutMs(readTimeoutMs), m_writeTimeoutMs(writeTimeoutMs)
  {
  }

  bool HasBuffered() const { return m_next < m_buffer.size(); }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* data, std::size_t size) override;
  ssize_t write(const char* data, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return m_socket; }

private:
  int m_socket;
  int m_readTimeoutMs;
  int m_writeTimeoutMs;
  std::string m_buffer;
  std::size_t m_next = 0;
};

// Waits up to `milliseconds` for the socket to become readable (or to fail): 1 ready, 0 not yet,
// -1 on an error of the wait itself.
int WaitReadable(int socket, int milliseconds);
} // namespace tavro_fake
