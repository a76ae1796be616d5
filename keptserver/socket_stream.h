// One kept connection's socket as cpp-httplib reads and writes a request on it.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <string>

namespace tavro_kept
{
// Reads are buffered, as the server library reads a request's head a byte at a time; the bytes
// of a request that came behind the last one wait in the buffer. Reads and writes wait at most
// their time-outs for the socket. `answered` is called just before the last bytes of an answer
// go out (those that its Content-Length announced, or the last chunk), so that a client that
// has the whole answer never finds it still in flight. The head of an answer whose length it
// announces waits for the first bytes of its body, and both go out in one write, as a web server
// sends them.
class SocketStream : public httplib::Stream
{
public:
  SocketStream(int socket, int readTimeoutMs, int writeTimeoutMs, std::function<void()> answered)
      : m_socket(socket), m_readTimeoutMs(readTimeoutMs), m_writeTimeoutMs(writeTimeoutMs),
        m_answered(std::move(answered))
  {
  }

  bool HasBuffered() const { return m_next < m_buffer.size(); }
  // Sends a head that still waits for its body: the answer ends without one.
  bool Flush();

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* data, std::size_t size) override;
  ssize_t write(const char* data, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return m_socket; }

private:
  // Where the answer being written stands.
  enum class Out
  {
    Head,    // its head, gathered until its blank line
    Length,  // the body whose length the head announced: m_left bytes to come
    Chunked, // chunks, until the last one
    Other    // over, or of no length that can be followed
  };
  bool EndsAnswer(const char* data, std::size_t size); // true when these bytes end it
  bool HeadEndsAnswer();
  ssize_t Send(const char* data, std::size_t size); // what one send took, or -1

  int m_socket;
  int m_readTimeoutMs;
  int m_writeTimeoutMs;
  std::function<void()> m_answered;
  std::string m_buffer;
  std::size_t m_next = 0;
  Out m_out = Out::Head;
  std::string m_head;
  std::size_t m_left = 0;
  std::string m_held; // the head that waits for its body's first bytes
};

// Waits up to `milliseconds` for the socket to become readable (or to fail): 1 ready, 0 not yet,
// -1 on an error of the wait itself.
int WaitReadable(int socket, int milliseconds);
} // namespace tavro_kept
