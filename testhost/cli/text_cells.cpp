// Text as a terminal shows it: UTF-8 decoded to code points, each one or two cells wide.
#include "text_cells.h"

#include <iterator>
#include <utility>

namespace pvrhost_cli
{
namespace
{
constexpr char32_t kReplacement = 0xFFFD;

// Both ends of a range belong to it. The scan is linear, so the tables need no particular order.
bool InRanges(char32_t c, const std::pair<char32_t, char32_t>* ranges, size_t count)
{
  for (size_t i = 0; i < count; ++i)
    if (c >= ranges[i].first && c <= ranges[i].second)
      return true;
  return false;
}
} // namespace

// i must be below s.size(): at the end, s[i] is the terminating NUL and would decode as a one-byte
// code point 0.
std::pair<char32_t, size_t> DecodeUtf8At(const std::string& s, size_t i)
{
  // char may be signed, and a byte such as 0xC3 would then compare as negative.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80)
    return {lead, 1};
  size_t length = 0;
  char32_t code = 0;
  char32_t min = 0;
  // The lead byte gives the length and the top bits: C3 A9 starts with 3, and (3 << 6) | 0x29 is
  // 0xE9. C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF, so they
  // fall to the last branch.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, min = 0x80, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, min = 0x800, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, min = 0x10000, code = lead & 0x07;
  else
    return {0, 0};
  // Must come before the loop, which reads up to length - 1 bytes past the lead.
  if (i + length > s.size())
    return {0, 0};
  for (size_t k = 1; k < length; ++k)
  {
    if ((byte(i + k) & 0xC0) != 0x80)
      return {0, 0};
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // min catches overlong forms that the lead byte lets through: E0 80 80 decodes to 0, below
  // 0x800.
  if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
    return {0, 0};
  return {code, length};
}

std::vector<char32_t> DecodeUtf8(const std::string& bytes)
{
  std::vector<char32_t> out;
  for (size_t i = 0; i < bytes.size();)
  {
    const auto [code, length] = DecodeUtf8At(bytes, i);
    out.push_back(length == 0 ? kReplacement : code);
    // A bad byte moves on by one, so decoding resumes at the next byte. A text cut after E2 82
    // yields two replacements.
    i += length == 0 ? 1 : length;
  }
  return out;
}

// Does not check its input: surrogates and values past U+10FFFF are encoded as they come.
// DecodeUtf8 yields neither.
std::string EncodeUtf8(const std::vector<char32_t>& codePoints)
{
  std::string out;
  for (const char32_t c : codePoints)
  {
    if (c < 0x80)
      out += static_cast<char>(c);
    else if (c < 0x800)
    {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string CleanUtf8(const std::string& bytes)
{
  return EncodeUtf8(DecodeUtf8(bytes));
}

int CellWidth(char32_t c)
{
  static const std::pair<char32_t, char32_t> zero[] = {
      {0x0000, 0x001F}, {0x007F, 0x009F}, {0x0300, 0x036F}, {0x0483, 0x0489},
      {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
      {0x06D6, 0x06ED}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0xFE00, 0xFE0F}};
  static const std::pair<char32_t, char32_t> wide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},  {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},  {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD}};
  if (InRanges(c, zero, std::size(zero)))
    return 0;
  return InRanges(c, wide, std::size(wide)) ? 2 : 1;
}

// A control counts 0 here but one cell in FitCells, which shows it as a space, so the two can
// differ for a text with tabs or newlines.
int CellWidth(const std::string& text)
{
  int cells = 0;
  for (const char32_t c : DecodeUtf8(text))
    cells += CellWidth(c);
  return cells;
}

std::string FitCells(const std::string& text, int cells)
{
  std::vector<char32_t> shown;
  std::vector<int> widths;
  int whole = 0;
  for (const char32_t c : DecodeUtf8(text))
  {
    // Controls would move the cursor; a tab or newline in a title shows as a space.
    shown.push_back(c < 0x20 ? U' ' : c);
    widths.push_back(c < 0x20 ? 1 : CellWidth(c));
    whole += widths.back();
  }
  // A cut text ends in an ellipsis where there is room for one beside a character.
  const bool cut = whole > cells;
  // One cell is held back for the ellipsis: "abcdef" in 4 cells has room 3 and becomes "abc" and
  // the ellipsis.
  const int room = cut && cells >= 2 ? cells - 1 : cells;
  std::vector<char32_t> kept;
  int used = 0;
  for (size_t i = 0; i < shown.size() && used + widths[i] <= room; ++i)
  {
    kept.push_back(shown[i]);
    used += widths[i];
  }
  // A single cell keeps the text's first character, or the ellipsis when that is wide.
  if (cut && cells >= 1 && (cells >= 2 || kept.empty()))
  {
    // Spaces before the ellipsis are dropped, each one cell wide. "hello world" in 7 cells keeps
    // "hello ", loses the space, gains the ellipsis and is padded by one.
    for (; !kept.empty() && kept.back() == U' '; --used)
      kept.pop_back();
    kept.push_back(U'\u2026');
    ++used;
  }
  // Padding also fills the cell left when a wide character did not fit. cells must not be
  // negative, as the difference is converted to size_t.
  return EncodeUtf8(kept) + std::string(static_cast<size_t>(cells - used), ' ');
}
} // namespace pvrhost_cli
