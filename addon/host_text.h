// Copying texts into the fixed-size text fields of the host's records.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// A UTF-8 character is a lead byte and at most this many continuation bytes: a cut that would
// split one moves back to its lead byte, and so gives up at most this many bytes more.
constexpr size_t kMostCutBack = 3;

// The text as a field of fieldSize bytes (fieldSize > 0) holds it. The field always keeps a
// terminating zero, because the host reads it as a C string: a longer text is cut at
// fieldSize - 1 bytes, and moved back so that the host is never shown half a character. A text
// that is no UTF-8 there is cut where the field ends.
std::string_view FieldCut(std::string_view text, size_t fieldSize);

// False when a text of this length cannot be the cut of a longer one.
constexpr bool MayBeCut(size_t length, size_t fieldSize)
{
  return length + 1 + kMostCutBack >= fieldSize;
}

// Copies the text, cut as FieldCut cuts it, into a field of fieldSize bytes that a zeroed record
// holds: the zero bytes after it are already there.
void CopyToField(char* field, size_t fieldSize, std::string_view text);

template <size_t N> void CopyToField(char (&field)[N], std::string_view text)
{
  CopyToField(field, N, text);
}

// The zero-terminated text at the start of a host field, never read past the field's end.
template <size_t N> std::string_view FieldText(const char (&field)[N])
{
  const void* const nul = memchr(field, '\0', N);
  return std::string_view(field, nul != nullptr ? static_cast<const char*>(nul) - field : N);
}
