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
  // Takes note of what the exchange shows: the credentials of a sign-in and the session id of
  // its answer.
  void Learn(const Exchange& raw);
  // The exchange as the recording keeps it: the credentials and session ids marked wherever
  // they appear, in any percent-encoding (parameters, cookies, bodies; a short or numeric id
  // only in the sign-in's answer and cookies; a credential of digits only in the sign-in, where
  // a whole value is it), a stream address's query marked, the cookie's other values marked too.
  Exchange Redact(const Exchange& raw) const;

private:
  // The length from which a session id that is not all digits is marked everywhere.
  static constexpr size_t kLongSession = 8;

  bool IsSession(const std::string& text) const;
  std::string WithSessionMarked(const std::string& body) const;
  std::string Scrubbed(const std::string& text) const;
  std::string WholeMarked(const std::string& text) const;
  std::string ScrubbedAddress(const std::string& address) const;
  using Secrets = std::vector<std::pair<std::string, std::string>>; // the text, its mark
  std::string ScrubbedBody(const std::string& body, const Secrets& whole) const;
  std::string MarkedCookie(const std::string& header) const;

  Secrets m_secrets;
  Secrets m_whole; // credentials of digits only, marked in the sign-in where a value is one
  std::vector<std::string> m_sessions;
};

// A get_url answer whose "url" has its query (from '?' to the first space or '#') marked.
std::string WithStreamQueryMarked(const std::string& body);
} // namespace tavro_recording
