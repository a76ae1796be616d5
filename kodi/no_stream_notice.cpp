/*
 * Maps the failure of a tune to the text shown for it, keeping no state: nullopt means that
 * nothing is shown, and every other reason, None included, yields a text.
 */
#include "no_stream_notice.h"

namespace tavro_kodi
{
std::optional<AddonText> NoStreamNotice(tavro::Failure failure)
{
  switch (failure)
  {
  case tavro::Failure::Stopped:
    return std::nullopt;
  case tavro::Failure::None:
    return kNoStreamNamedText;
  case tavro::Failure::Unreachable:
    return kNoStreamUnreachableText;
  case tavro::Failure::ServiceError:
    return kNoStreamRefusedText;
  case tavro::Failure::Refused:
    return kNoStreamLoginRefusedText;
  case tavro::Failure::NoSession:
    return kNoStreamNotSignedInText;
  case tavro::Failure::PastTime:
    return kNoStreamLateText;
  case tavro::Failure::BrokeOff:
  case tavro::Failure::HttpError:
  case tavro::Failure::NotServiceJson:
  case tavro::Failure::PastBounds:
  case tavro::Failure::NotFetched:
    break;
  }
  // The reasons that break out of the switch share this text, as would a value outside its cases.
  return kNoStreamUnusableText;
}
} // namespace tavro_kodi
