// What a recording leaves out: the sign-in's credentials, the session ids, a stream's query.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "exchange.h"

namespace tavro_recording
{
// Learns the secrets from the exchanges as they pass, and rewrites the copies that a recording
// keeps; what the add-on receives is never touched. Not thread-safe: its user holds one lock
// over Learn and Redact, so that an exchange is rewritten with every secret learned before it.
class Redactor
{
public:
  // Takes note of what the exchange shows: the credentials of a sign-in, the session id of its
  // answer, and where its answer sends the add-on, which is the sign-in still. A sign-in is a
  // "login" (at the end of any path too), or a request for the address that one sent it to.
  void Learn(const Exchange& raw);
  // The exchange as the recording keeps it: the credentials and session ids marked wherever
  // they appear, in any percent-encoding (path, parameters, cookies, bodies, the file's name
  // built from the path). A short or numeric session id, or a credential that is short or of
  // digits only, could stand for a channel id or a time: such an id is marked in the sign-in's
  // answer, the cookies and wherever a whole path segment is it; such a credential where a whole
  // value or path segment is it, in the sign-in and in a stream address's path. A stream
  // address's query is marked, and the cookie's other values too.
  Exchange Redact(const Exchange& raw) const;
  // Whether the exchange is a sign-in or a hop that one's answer sent the add-on to.
  bool IsSignInExchange(const Exchange& exchange) const;

private:
  // The length from which a session id that is not all digits is marked everywhere.
  static constexpr size_t kLongSession = 8;

  using Secrets = std::vector<std::pair<std::string, std::string>>; // the text, its mark
  bool IsSession(const std::string& text) const;
  Secrets SegmentSecrets(bool withCredentials) const;
  std::string WithSessionMarked(const std::string& body) const;
  std::string Scrubbed(const std::string& text) const;
  std::string MarkedPath(const std::string& path, const Secrets& whole) const;
  std::string MarkedAddress(const std::string& address, const Secrets& segments,
                            const Secrets& values) const;
  std::string WithStreamPathMarked(const std::string& body) const;
  std::string ScrubbedBody(const std::string& body, const Secrets& whole) const;
  std::string MarkedCookie(const std::string& header) const;

  Secrets m_secrets;
  Secrets m_whole; // every credential, marked where a whole value or path segment is one
  std::vector<std::string> m_sessions;
  std::vector<std::string> m_signInHops; // the requests a sign-in's answer sent the add-on to
};

// A get_url answer whose "url" has its query (from '?' to the first space or '#') marked.
std::string WithStreamQueryMarked(const std::string& body);
} // namespace tavro_recording
