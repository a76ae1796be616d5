// The listening socket of the fake and of its replay: its options, and why a port was refused.
#include "listener_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavro_fake
{
void SetListenerOptions(int socket)
{
  // A port whose last connections still wait out their close can be listened on again at once.
  const int yes = 1;
  // The option has to be on the socket before bind, since bind is what checks the port against
  // connections still closing.
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

bool SetCongestionControl(int socket, const std::string& name, std::string& error)
{
  // The option's value is the name's characters, with their count as its length.
  if (setsockopt(socket, IPPROTO_TCP, TCP_CONGESTION, name.c_str(),
                 static_cast<socklen_t>(name.size())) == 0)
    return true;
  // errno is still that of the failed setsockopt here; a call placed in between could change it
  // and so the reason told.
  if (errno == ENOENT)
    error = "the system has no congestion control \"" + name + "\"";
  else if (errno == EPERM)
    error = "\"" + name + "\" needs root, or a place in net.ipv4.tcp_allowed_congestion_control";
  else
    error = "\"" + name + "\": " + std::strerror(errno);
  return false;
}

bool CheckCongestionControl(const std::string& name, std::string& error)
{
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0)
  {
    error = std::strerror(errno);
    return false;
  }
  // The reason is put into words before close, which may set errno itself.
  const bool set = SetCongestionControl(probe, name, error);
  close(probe);
  return set;
}

std::string ListenFailure(int port)
{
  const std::string head = "cannot listen on 127.0.0.1:" + std::to_string(port);
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0)
    return head + ": " + std::strerror(errno);
  // The probe gets the listener's own option, or it would report a port as in use that the
  // listener could have taken.
  SetListenerOptions(probe);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(port));
  const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // Kept before close, which may overwrite errno.
  const int error = errno;
  close(probe);
  // The port could be bound this time, so no cause is known and the sentence ends without one.
  if (bound)
    return head;
  return head + (error == EADDRINUSE ? std::string(": the port is in use")
                                     : ": " + std::string(std::strerror(error)));
}
} // namespace tavro_fake
