// Why a call of the service gave nothing, as a value beside the call's result.
#pragma once

namespace tavro
{
enum class Failure
{
  None, // the service answered with its JSON
  // Its own refusal of the sign-in: a whole answer with a success status whose "error" is an
  // object with a numeric code other than 11. Only a changed login or password can help.
  Refused,
  ServiceError, // it answered another call with its error object, e.g. no guide for a channel
  Unreachable,  // no connection: no name, or none within its bound
  BrokeOff,     // a connection was made, and it closed or was reset before the whole answer came
  // An HTTP error status with no answer of the service's, a server error or "too many requests"
  // (5xx, 429) whatever its body, a sign-in's error status whatever its body, a redirect that
  // could not be followed, or too many.
  HttpError,
  NotServiceJson, // an answer with a success status that is not the service's JSON
  PastBounds,     // an answer larger than its function's bounds, dropped unread
  PastTime,       // a connection was made, and no whole answer came within the call's time
  // The sign-in's answer, with a success status, was the service's JSON and held no session
  // that can be sent back (none, an empty one, or one no cookie can carry), nor a refusal.
  NoSession,
  // The exchange was cut by its thread's stop flag (StopScope), or not started once it was set:
  // the front end is going, and nothing is known of the service.
  Stopped,
  // The catalogue has not been fetched yet, and the call that asked makes no exchange.
  NotFetched,
};

// A few words for a log line, e.g. "the service could not be reached".
const char* Describe(Failure failure);

// A call's result, and why it is empty when the call failed. The result is what the call would
// give without the reason: an empty list or text on failure.
template <typename T> struct Outcome
{
  T value;
  Failure failure = Failure::None;
};
} // namespace tavro
