/*
 * Reads texts as two-character '%' pairs; Placeholders and Fill must pair characters alike, since
 * FillTranslated chooses the text by the one and fills it by the other.
 */
#include "text_fill.h"

namespace tavro_kodi
{
namespace
{
bool IsPlaceholder(char letter)
{
  return letter == 's' || letter == 'd';
}
} // namespace

std::string Placeholders(std::string_view text)
{
  std::string letters;
  for (size_t at = 0; at + 1 < text.size(); ++at)
    if (text[at] == '%')
    {
      if (IsPlaceholder(text[at + 1]))
        letters += text[at + 1];
      // Steps over the whole pair, so that "%%s" gives no letter: its second '%' begins no
      // placeholder.
      if (text[at + 1] == '%' || IsPlaceholder(text[at + 1]))
        ++at;
    }
  return letters;
}

std::string Fill(std::string_view text, const std::vector<std::string>& values)
{
  std::string filled;
  size_t next = 0;
  for (size_t at = 0; at < text.size(); ++at)
  {
    // The NUL stands for "nothing follows", so a '%' that ends the text is kept.
    const char following = at + 1 < text.size() ? text[at + 1] : '\0';
    if (text[at] != '%' || (following != '%' && !IsPlaceholder(following)))
      filled += text[at];
    else
    {
      if (following == '%')
        filled += '%';
      else if (next < values.size())
        filled += values[next++];
      ++at;
    }
  }
  return filled;
}

std::string FillTranslated(std::string_view translated, std::string_view english,
                           const std::vector<std::string>& values)
{
  // Without the check for empty, an empty translation would match an English text that has no
  // placeholders, and nothing would show.
  const bool fits = !translated.empty() && Placeholders(translated) == Placeholders(english);
  return Fill(fits ? translated : english, values);
}
} // namespace tavro_kodi
