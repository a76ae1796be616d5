// The reasons of a tune without a stream, in the product's words; each follows the channel's name
// and a colon.
#include "no_stream_notice.h"

namespace tavro_kodi
{
const Notice kAddressTooLong{30207, "no stream, as its address is too long for Kodi."};

std::optional<Notice> NoStreamNotice(tavro::Failure failure)
{
  switch (failure)
  {
  case tavro::Failure::Stopped:
    return std::nullopt;
  case tavro::Failure::None:
    return Notice{30200, "no stream, as Tavro TV named none for it."};
  case tavro::Failure::Unreachable:
    return Notice{30201, "no stream, as Tavro TV cannot be reached."};
  case tavro::Failure::ServiceError:
    return Notice{30202, "no stream, as Tavro TV refused it."};
  case tavro::Failure::Refused:
    return Notice{30203, "no stream, as Tavro TV refused the login."};
  case tavro::Failure::NoSession:
    return Notice{30204, "no stream, as the add-on is not signed in to Tavro TV yet."};
  case tavro::Failure::PastTime:
    return Notice{30205, "no stream, as Tavro TV did not answer in time."};
  case tavro::Failure::BrokeOff:
  case tavro::Failure::HttpError:
  case tavro::Failure::NotServiceJson:
  case tavro::Failure::PastBounds:
  case tavro::Failure::NotFetched:
    break;
  }
  return Notice{30206, "no stream, as Tavro TV's answer could not be used."};
}
} // namespace tavro_kodi
