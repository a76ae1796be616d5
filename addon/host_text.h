// Copying texts into the fixed-size text fields of the host's records.
#pragma once

#include <cstddef>
#include <string>

// Copies the text into a field of fieldSize bytes (fieldSize > 0) and fills the rest with zero
// bytes. The field always keeps a terminating zero, because the host reads it as a C string:
// a longer text is cut at fieldSize - 1 bytes, moved back so that it never ends inside a UTF-8
// character.
void CopyToField(char* field, size_t fieldSize, const std::string& text);

template <size_t N> void CopyToField(char (&field)[N], const std::string& text)
{
  CopyToField(field, N, text);
}

// The zero-terminated text at the start of a host field, never read past the field's end.
template <size_t N> std::string FieldText(const char (&field)[N])
{
  size_t length = 0;
  while (length < N && field[length] != '\0')
    ++length;
  return std::string(field, length);
}
