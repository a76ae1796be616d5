// A cpp-httplib server whose connections carry many requests each. The library's own keep-alive
// wait ends only after its whole idle time, so that a stop would wait for it; this one's waits
// between requests end at once when the server stops.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>

#include "socket_stream.h"

namespace tavro_kept
{
class KeptServer : public httplib::Server
{
public:
  struct Limits
  {
    int workers = 64;       // threads, one for each connection served at once
    int maxRequests = 1000; // on one connection, as common web servers allow
    int readTimeoutMs = 2000;
    int writeTimeoutMs = 5000;
  };
  explicit KeptServer(const Limits& limits);

  // One connection, from its accept to its close, on the thread that serves it; a handler runs
  // on that thread too.
  class Connection
  {
  public:
    virtual ~Connection() = default;
    // True once the next request's first bytes have come (or the peer closed, which the read
    // then finds); false: the connection ends. `stopping` tells that the server stops.
    virtual bool AwaitRequest(const SocketStream& stream,
                              const std::function<bool()>& stopping) = 0;
    // Just before the last bytes of an answer leave, and once more after each request.
    virtual void Answered() {}
    // After an answer: the connection ends now.
    virtual bool Ends() const { return false; }
  };

protected:
  // The connection just accepted on `socket`; the server closes the socket after it is gone.
  virtual std::unique_ptr<Connection> Open(int socket) = 0;

private:
  bool process_and_close_socket(socket_t socket) override;
  // The library's own handling of one request. Debian 12's cpp-httplib (0.11) takes the stream
  // alone; Debian 13's (0.18) takes the connection's addresses beside it, which it finds there.
  template <typename Server>
  static auto ServeOne(Server& server, httplib::Stream& stream, bool last, bool& closed, int)
      -> decltype(server.process_request(stream, last, closed, nullptr))
  {
    return server.process_request(stream, last, closed, nullptr);
  }
  template <typename Server>
  static auto ServeOne(Server& server, httplib::Stream& stream, bool last, bool& closed, long)
      -> decltype(server.process_request(stream, std::string(), 0, std::string(), 0, last, closed,
                                         nullptr))
  {
    std::string remote, local;
    int remotePort = 0, localPort = 0;
    stream.get_remote_ip_and_port(remote, remotePort);
    stream.get_local_ip_and_port(local, localPort);
    return server.process_request(stream, remote, remotePort, local, localPort, last, closed,
                                  nullptr);
  }
  Limits m_limits;
};

// Waits up to `milliseconds` for the socket's next bytes, in short slices, and gives up sooner
// once `ends` says so: true once bytes came (or the peer closed).
bool AwaitBytes(int socket, int milliseconds, const std::function<bool()>& ends);
} // namespace tavro_kept
