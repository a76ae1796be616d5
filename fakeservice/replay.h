// The fake's replay mode: a recording made by pvr-host --record, served as the service answered.
#pragma once

#include <csignal>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "exchange.h"

namespace tavro_fake
{
// Each request is matched by its function and parameters, the sign-in's credentials left out:
// a sign-in is accepted whatever they are, and its recorded answer hands out the stand-in of the
// session it got, which the add-on sends back; that session is the current one from then on.
// Exchanges of the same request are served in their recorded order, the last one again once
// they are used up. The service's rule on sessions holds: a request whose recorded exchange was
// made within a session (a stand-in in its cookies or parameters) is served when it carries the
// current session's stand-in, in the cookie that the exchange carried one in or in a parameter,
// and the exchange was not made in a session that the recording got after the current one.
// Otherwise, a session replaced by a renewal's among them, it gets the answer of an expired
// session (error code 11), and its turn stays. Thread-safe.
class Replay
{
public:
  explicit Replay(const std::vector<tavro_recording::Exchange>& exchanges);
  // The recorded exchange that answers this request, the expired session's answer, or null
  // when none does.
  const tavro_recording::Exchange* Answer(const tavro_recording::Exchange& request);
  bool IsSessionRefusal(const tavro_recording::Exchange* answer) const
  {
    return answer == &m_expired;
  }

private:
  struct Served
  {
    std::vector<tavro_recording::Exchange> exchanges;
    size_t next = 0;
  };
  std::mutex m_mutex;
  std::map<std::string, Served> m_requests;
  tavro_recording::Exchange m_expired;
  bool Admits(const std::vector<std::string>& recorded,
              const std::vector<std::string>& carried) const;
  std::string m_current; // the stand-in of the session that the latest sign-in handed out
  std::vector<std::string> m_handedOut; // the stand-ins, in the order the recording got them
};

// The request as the line on stderr names it, the credentials' values left out.
std::string RequestText(const tavro_recording::Exchange& request);

// Serves the recording in DIR on 127.0.0.1 (port 0: a free one), printing "port=N" first, until
// one of the stop signals (blocked by the caller) arrives. Its connections are kept as the fake
// keeps them, closed once idle for `idleMilliseconds`. Returns the command's exit status.
int ServeRecording(const std::string& dir, int port, int idleMilliseconds,
                   const sigset_t& stopSignals);
} // namespace tavro_fake
