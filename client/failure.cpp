// The words for why a call of the service gave nothing.
#include "failure.h"

namespace tavro
{
const char* Describe(Failure failure)
{
  switch (failure)
  {
  case Failure::None:
    return "the service answered";
  case Failure::Refused:
    return "the service refused";
  case Failure::ServiceError:
    return "the service answered with an error";
  case Failure::Unreachable:
    return "the service could not be reached";
  case Failure::BrokeOff:
    return "the service's answer broke off";
  case Failure::HttpError:
    return "the service answered with an HTTP error";
  case Failure::NotServiceJson:
    return "the service's answer was not its JSON";
  case Failure::PastBounds:
    return "the service's answer passed its bounds";
  case Failure::PastTime:
    return "the service's answer did not come in time";
  case Failure::NoSession:
    return "the service's answer held no session that can be used";
  case Failure::Stopped:
    return "stopped";
  case Failure::NotFetched:
    return "the catalogue has not come yet";
  }
  return "the call failed";
}
} // namespace tavro
