// The listening socket of the fake and of its replay: a port that another program holds stays
// refused, and the refusal is told in words.
#pragma once

#include <string>

namespace tavro_fake
{
// SO_REUSEADDR alone, in place of cpp-httplib's default options, whose SO_REUSEPORT lets a second
// server listen on a port already taken and take half of its connections.
void SetListenerOptions(int socket);
// Why 127.0.0.1:port cannot be listened on, e.g. "cannot listen on 127.0.0.1:47199: the port is
// in use", found by trying the port again.
std::string ListenFailure(int port);
} // namespace tavro_fake
