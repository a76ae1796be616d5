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
//
// The secrets are what the add-on sent as such, the login and the password, and each session id
// that the service handed out. One rule marks them in every exchange: a secret is marked wherever
// it stands whole (a query value, a path segment, a cookie, a redirect's address, a JSON value of
// an answer, and so the file's name), and one of kShortSecret characters or more also wherever it
// stands inside a larger text, in any percent-encoding. A shorter one could be a channel id or a
// number of the guide as well: it is marked whole in the sign-in's exchanges alone. Every cookie
// value is marked besides, and a stream address's query.
class Redactor
{
public:
  static constexpr size_t kShortSecret = 6;

  // Takes note of what the exchange shows: the credentials of a sign-in, the session id of its
  // answer, and where its answer sends the add-on, which is the sign-in still. A sign-in is a
  // "login" (at the end of any path too), or a request for the address that one sent it to.
  void Learn(const Exchange& raw);
  // The exchange as the recording keeps it.
  Exchange Redact(const Exchange& raw) const;
  // Whether the exchange is a sign-in or a hop that one's answer sent the add-on to.
  bool IsSignInExchange(const Exchange& exchange) const;
  // What was in play that is shorter than kShortSecret, and so may stand elsewhere in the
  // recording: "the login", "the password", "a session id"; empty when nothing was.
  std::vector<std::string> ShortSecrets() const;

private:
  using Secrets = std::vector<std::pair<std::string, std::string>>; // the text, its mark
  struct Secret
  {
    std::string text;
    std::string mark;
    std::string kind; // as ShortSecrets names it
  };
  void Note(const std::string& text, const std::string& mark, const std::string& kind);
  Secrets WholeSecrets(bool signIn) const;
  std::string SessionMark(const std::string& text) const;
  std::string Scrubbed(const std::string& text) const;
  std::string MarkedValue(const std::string& value, const Secrets& whole) const;
  std::string MarkedPath(const std::string& path, const Secrets& whole) const;
  std::string MarkedAddress(const std::string& address, const Secrets& whole) const;
  std::string ScrubbedBody(const std::string& body, const Secrets& whole) const;
  std::string MarkedCookie(const std::string& header) const;

  std::vector<Secret> m_secrets;
  Secrets m_inside; // each encoded form of each long secret, the longest first
  int m_sessions = 0;
  std::vector<std::string> m_signInHops; // the requests a sign-in's answer sent the add-on to
};

// A get_url answer whose "url" has its query (from '?' to the first space or '#') marked.
std::string WithStreamQueryMarked(const std::string& body);
} // namespace tavro_recording
