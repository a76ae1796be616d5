// Faults that need the connection's own socket, below what the HTTP server library offers.
#pragma once

#include <string>

namespace tavro_fake
{

// Ends the connection at once with no reply at all. The descriptor stays valid (it then refers
// to /dev/null), so the server library can finish with it as usual.
void CloseWithoutReply(int socket);

// Sends a 200 head announcing all of `body`, then half of it, then a TCP reset.
void ResetMidBody(int socket, const std::string& body);

// A loopback port whose connections never complete, held until the process ends; -1 on failure.
int HoldUnansweredPort();

} // namespace tavro_fake
