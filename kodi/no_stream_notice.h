// What the user is told of a tune that got no stream address: the channel's name, and the
// reason as a text of the add-on's strings (its en_gb strings.po), its English beside it for a
// Kodi that finds no such string.
#pragma once

#include <optional>

#include "failure.h"

namespace tavro_kodi
{
struct Notice
{
  unsigned int id;     // its string's id in strings.po
  const char* english; // the same text, for a Kodi without the string
};

// The notice for a tune whose address exchange failed for the reason, or that had no client for
// it (Connection::Absence); None: the service answered and named no address. None for a tune cut
// as the add-on goes.
std::optional<Notice> NoStreamNotice(tavro::Failure failure);

// The service named an address longer than Kodi's field for it holds.
extern const Notice kAddressTooLong;
} // namespace tavro_kodi
