// Why a call of the service gave nothing, as a value beside the call's result.
#pragma once

namespace tavro
{
enum class Failure
{
  None,         // the service answered with its JSON
  Refused,      // it answered the sign-in, and gave no session
  ServiceError, // it answered another call with its error object, e.g. no guide for a channel
  Unreachable, // no answer came: no name, no connection within its bound, or the transfer broke off
  // An HTTP error status with no answer of the service's, a server error or "too many requests"
  // (5xx, 429) whatever its body, a redirect that could not be followed, or too many.
  HttpError,
  NotServiceJson, // an answer with a success status that is not the service's JSON
  PastBounds,     // an answer larger than its function's bounds, dropped unread
  PastTime,       // a connection was made, and no whole answer came within the call's time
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
