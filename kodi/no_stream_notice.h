// What the user is told of a tune that got no stream address: the channel's name, and why.
#pragma once

#include <optional>

#include "addon_texts.h"
#include "failure.h"

namespace tavro_kodi
{
// The notice for a tune whose address exchange failed for the reason, or that had no client for
// it (Connection::Absence); None: the service answered and named no address. None for a tune cut
// as the add-on goes. Its one value is the channel's name.
std::optional<AddonText> NoStreamNotice(tavro::Failure failure);
} // namespace tavro_kodi
