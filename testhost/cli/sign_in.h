// What pvr-host's proxy saw of the add-on's sign-in, and what that says about a failed create.
#pragma once

#include <string>

#include "exchange.h"
#include "exit_status.h"

namespace pvrhost_cli
{
// The last hop of one sign-in, as it crossed the proxy: never the credentials or the session.
struct SignInSeen
{
  bool seen = false;     // a sign-in crossed the proxy
  bool answered = false; // its exchange upstream ended (with an answer or without)
  int status = 0;        // the HTTP status; 0 when no answer came
  std::string contentType;
  size_t bytes = 0;
  bool unreachable = false; // no connection could be opened, or the name did not resolve
  bool timedOut = false;
  std::string error;    // why the answer did not come whole; empty when it did
  bool json = false;    // the body is a JSON object
  bool session = false; // it holds a "sid" and a "sid_name"
  bool refusal = false; // its "error" is an object whose "code" is a number other than 11
};

SignInSeen ObserveSignIn(const tavro_recording::Exchange& raw, bool unreachable, bool timedOut);

// The notification that the add-on queues for every failed sign-in. The host keeps its own copy of
// what it expects of the add-on, never the add-on's.
inline constexpr const char* kLoginFailed = "Login to Tavro TV failed.";

// The line for a refused sign-in.
std::string SignInRefused();
// The status and one line for a create whose sign-in the proxy saw: 4 only for the service's own
// refusal, a whole answer with a success status whose "error" is an object with a numeric code
// other than 11; 3, with a line of its own, for every other answer without a usable session (an
// error status whatever its body, no JSON object, a session no cookie can carry, an object with
// neither) and every fault of the road to the service. route describes where the add-on's
// requests go.
ExitStatus SignInFailure(const SignInSeen& signIn, const std::string& route, std::string& message);
} // namespace pvrhost_cli
