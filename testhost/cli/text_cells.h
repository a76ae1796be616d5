// Text as a terminal shows it: UTF-8 decoded to code points, each one or two cells wide.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pvrhost_cli
{
// The code point of the valid UTF-8 sequence that starts at byte i, and its length in bytes;
// length 0 when the byte there starts none (an overlong form, a surrogate, past U+10FFFF, cut).
std::pair<char32_t, size_t> DecodeUtf8At(const std::string& bytes, size_t i);
// The code points of the bytes; a byte that starts no valid UTF-8 sequence becomes U+FFFD.
std::vector<char32_t> DecodeUtf8(const std::string& bytes);
std::string EncodeUtf8(const std::vector<char32_t>& codePoints);
// The bytes as valid UTF-8, stray bytes replaced.
std::string CleanUtf8(const std::string& bytes);

// Cells a code point takes: 2 for East Asian wide and full-width forms, 0 for combining marks
// and controls, 1 otherwise.
int CellWidth(char32_t c);
int CellWidth(const std::string& text);
// The text in exactly `cells` cells: padded with spaces, or cut to end in "…" (a single cell
// holds the text's first character instead, unless that is two cells wide).
std::string FitCells(const std::string& text, int cells);
} // namespace pvrhost_cli
