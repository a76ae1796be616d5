// Why a call of the service gave nothing, as a value beside the call's result.
#pragma once

namespace tavro
{
enum class Failure
{
  None,           // the service answered with its JSON
  Refused,        // it answered, and refused: a sign-in without a session, or its error object
  Unreachable,    // no answer came: no name, no connection, or the transfer broke off
  HttpError,      // an HTTP error status, a redirect that could not be followed, or too many
  NotServiceJson, // an answer with a success status that is not the service's JSON
  PastBounds,     // an answer larger than its function's bounds, dropped unread
  PastTime,       // no whole answer within the call's time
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
