// Copying texts into the fixed-size text fields of the host's records.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// Copies the text into a field of fieldSize bytes (fieldSize > 0) and fills the rest with zero
// bytes. The field always keeps a terminating zero, because the host reads it as a C string:
// a longer text is cut at fieldSize - 1 bytes, moved back so that it never ends inside a UTF-8
// character.
void CopyToField(char* field, size_t fieldSize, std::string_view text);

// The same for a field of a record that is filled again for every entry. The field's bytes from
// `used` on must be zero; only those up to `used` that the new text does not cover are cleared,
// which leaves the field as CopyToField leaves it. `used` becomes the length of the text copied.
void RewriteField(char* field, size_t fieldSize, size_t& used, std::string_view text);

// The text as CopyToField leaves it in a field of fieldSize bytes.
std::string_view FieldCut(std::string_view text, size_t fieldSize);
// False when a text of this length cannot be the cut of a longer one: a cut keeps all but at most
// the three bytes of a character that the field's end would split.
constexpr bool MayBeCut(size_t length, size_t fieldSize)
{
  return length + 4 >= fieldSize;
}

template <size_t N> void CopyToField(char (&field)[N], std::string_view text)
{
  CopyToField(field, N, text);
}

template <size_t N> void RewriteField(char (&field)[N], size_t& used, std::string_view text)
{
  RewriteField(field, N, used, text);
}

// The zero-terminated text at the start of a host field, never read past the field's end.
template <size_t N> std::string_view FieldText(const char (&field)[N])
{
  const void* const nul = memchr(field, '\0', N);
  return std::string_view(field, nul != nullptr ? static_cast<const char*>(nul) - field : N);
}
