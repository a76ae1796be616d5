// pvr-host's proxy: the add-on's requests pass through it on loopback and go on to where they
// were going; it watches the sign-in, and with --record keeps each exchange without its secrets.
#pragma once

#include <memory>
#include <string>

#include "options.h"
#include "sign_in.h"

namespace pvrhost_cli
{
class RecordingProxy
{
public:
  // Starts on 127.0.0.1 and points this process's http_proxy at itself, with a random token as
  // the proxy's password, so that the add-on's libcurl sends it every request and no other local
  // process can use it (a request without the token gets 407, one for another scheme than
  // plain http 403, and neither goes on nor is kept). The route taken before (http_proxy,
  // all_proxy, no_proxy) is where it sends them on. With a folder (prepared before), each
  // exchange is kept there; with none, nothing is.
  explicit RecordingProxy(std::string dir);
  // Stops, giving up on what still waits upstream, gives the environment back its route, and,
  // with a folder, prints the closing line on stderr: the folder and its count of exchanges, and
  // a warning when a secret too short to be marked outside the sign-in was in play.
  ~RecordingProxy();
  RecordingProxy(const RecordingProxy&) = delete;
  RecordingProxy& operator=(const RecordingProxy&) = delete;

  int Port() const;
  // The last hop of the latest sign-in since the last call, still waiting or not; none seen: an
  // empty one. A sign-in still waiting now is never handed over again.
  SignInSeen TakeSignIn();

  struct Impl;

private:
  std::unique_ptr<Impl> m_impl;
};

// The proxy, started: every run has one, and --record names its folder.
std::unique_ptr<RecordingProxy> StartProxy(const Options& options);
} // namespace pvrhost_cli
