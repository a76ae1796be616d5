// Where a text is cut to fit a media center's fixed-size text field.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavro_frontend
{
// A UTF-8 character is a lead byte and at most this many continuation bytes: a cut that would
// split one moves back to its lead byte, and so gives up at most this many bytes more.
constexpr size_t kMostCutBack = 3;

// The text as a field of fieldSize bytes (fieldSize > 0) holds it. The field always keeps a
// terminating zero, because the media center reads it as a C string: a longer text is cut at
// fieldSize - 1 bytes, and moved back so that no one is shown half a character. A text that is
// no UTF-8 there is cut where the field ends.
std::string_view FieldCut(std::string_view text, size_t fieldSize);

// False when a text of this length cannot be the cut of a longer one.
constexpr bool MayBeCut(size_t length, size_t fieldSize)
{
  return length + 1 + kMostCutBack >= fieldSize;
}
} // namespace tavro_frontend
