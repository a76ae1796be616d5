// Text as a terminal shows it: UTF-8 decoded to code points, each one or two cells wide.
#pragma once

#include <string>
#include <vector>

namespace pvrhost_cli
{
// The code points of the bytes; a byte that starts no valid UTF-8 sequence becomes U+FFFD.
std::vector<char32_t> DecodeUtf8(const std::string& bytes);
std::string EncodeUtf8(const std::vector<char32_t>& codePoints);
// The bytes as valid UTF-8, stray bytes replaced.
std::string CleanUtf8(const std::string& bytes);

// Cells a code point takes: 2 for East Asian wide and full-width forms, 0 for combining marks
// and controls, 1 otherwise.
int CellWidth(char32_t c);
int CellWidth(const std::string& text);
// The text cut to at most `cells` cells, then padded with spaces to exactly that many.
std::string FitCells(const std::string& text, int cells);
} // namespace pvrhost_cli
