// The listening socket of the fake and of its replay: a port that another program holds stays
// refused, and the refusal is told in words.
#pragma once

#include <string>

namespace tavro_fake
{
// SO_REUSEADDR alone, in place of cpp-httplib's default options, whose SO_REUSEPORT lets a second
// server listen on a port already taken and take half of its connections.
void SetListenerOptions(int socket);
// Sets the TCP congestion control of a socket (a listening socket's connections take it), e.g.
// "cubic": false with why not in `error`, e.g. "the system has no congestion control \"x\"".
bool SetCongestionControl(int socket, const std::string& name, std::string& error);
// Whether a socket can be given the congestion control, tried on one made for it alone.
bool CheckCongestionControl(const std::string& name, std::string& error);
// Why 127.0.0.1:port cannot be listened on, e.g. "cannot listen on 127.0.0.1:47199: the port is
// in use", found by trying the port again.
std::string ListenFailure(int port);
} // namespace tavro_fake
