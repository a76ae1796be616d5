// pvr-host's recording proxy: the add-on's requests pass through it on loopback, go on to where
// they were going, and each exchange is kept in the recording folder without its secrets.
#pragma once

#include <memory>
#include <string>

#include "options.h"

namespace pvrhost_cli
{
class RecordingProxy
{
public:
  // Starts on 127.0.0.1 and points this process's http_proxy at itself, with a random token as
  // the proxy's password, so that the add-on's libcurl sends it every request and no other local
  // process can use it (a request without the token gets 407, one for another scheme than
  // plain http 403, and neither goes on nor is kept). The route taken before (http_proxy,
  // all_proxy, no_proxy) is where it sends them on. The folder must have been prepared.
  explicit RecordingProxy(std::string dir);
  // Stops, gives the environment back its route, and prints the closing line on stderr: the
  // folder and the count of exchanges it holds.
  ~RecordingProxy();
  RecordingProxy(const RecordingProxy&) = delete;
  RecordingProxy& operator=(const RecordingProxy&) = delete;

  int Port() const;

  struct Impl;

private:
  std::unique_ptr<Impl> m_impl;
};

// The proxy for --record, started; null without it.
std::unique_ptr<RecordingProxy> StartRecording(const Options& options);
} // namespace pvrhost_cli
