// Copying texts into the fixed-size text fields of the host's records.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "field_cut.h"

// Copies the text, cut as tavro_frontend::FieldCut cuts it, into a field of fieldSize bytes that a
// zeroed record holds: the zero bytes after it are already there.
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
