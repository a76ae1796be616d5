// One exchange with the service as a recording keeps it, and the marks that stand in it for
// what a recording never holds.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Json
{
class Value;
}

namespace tavro_recording
{
// The sign-in's credentials, as the "login" and "pass" parameters of "login".
inline const std::string kLoginMark = "<login>";
inline const std::string kPasswordMark = "<password>";
// Each session id that the service handed out, numbered in the order they came: the first is
// RECORDED-SESSION-1. It is sent back as a cookie value when a recording is replayed, so it holds
// nothing that a cookie cannot carry. Older recordings hold one stand-in for every session.
inline std::string SessionStandIn(int number)
{
  return "RECORDED-SESSION-" + std::to_string(number);
}
inline const std::string kOldSessionStandIn = "RECORDED-SESSION-ID";
inline bool IsSessionStandIn(const std::string& text)
{
  const std::string prefix = "RECORDED-SESSION-";
  return text == kOldSessionStandIn ||
         (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
          text.find_first_not_of("0123456789", prefix.size()) == std::string::npos);
}
// The query of a stream address, which often carries a personal token.
inline const std::string kQueryMark = "<query>";
// A cookie value that is no session id the service handed out during the recording.
inline const std::string kCookieMark = "<cookie>";

struct Exchange
{
  int number = 0;       // 1, 2, ... in the order the requests arrived
  std::string function; // the path after /v2.0/json/ ("login", "epg"), or the whole path
  std::vector<std::pair<std::string, std::string>> params; // decoded, in request order
  std::optional<std::string> cookie; // the Cookie header, its values marked; none: not sent
  int status = 0;                    // the HTTP status; 0 when no answer came
  std::string contentType;
  std::string location; // of a redirect
  std::string body;     // every byte received
  std::string error;    // why no answer came, or why it broke off; empty when it came whole
};

// A sign-in: "login", or "login" at the end of the address that a redirect sent it to.
inline bool IsSignIn(const std::string& function)
{
  return function == "login" ||
         (function.size() > 6 && function.compare(function.size() - 6, 6, "/login") == 0);
}

// The exchange's file: a JSON object, its body as a string when it is UTF-8 text without NUL
// bytes and as base64 ("body_base64") otherwise.
std::string ExchangeJson(const Exchange& exchange);
bool ParseExchange(const std::string& text, Exchange& exchange, std::string& error);

// A JSON text parsed as jsoncpp reads it; false when it is none.
bool ParseJson(const std::string& text, Json::Value& root);
// The session id that a sign-in's answer hands out, its "sid" as text (a string or an integer);
// empty when the answer holds none.
std::string HandedOutSessionId(const std::string& body);

// The file name, which keeps the order: "0001-login.json".
std::string ExchangeFileName(const Exchange& exchange);

// Base64 (RFC 4648, padded); Decode is false on anything else.
std::string Base64Encode(const std::string& bytes);
bool Base64Decode(const std::string& text, std::string& bytes);
bool IsUtf8Text(const std::string& bytes);
} // namespace tavro_recording

namespace tavro_recording
{
// Fills function and params from a request target in absolute or origin form.
void ReadTarget(const std::string& target, Exchange& exchange);
} // namespace tavro_recording
