// The filling of a text's placeholders, without printf: a translation of the add-on's strings
// that is wrong can show English instead, but never crash the add-on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavro_kodi
{
// The placeholders of a text in their order, one letter each: "%s" gives 's', "%d" gives 'd'.
// "%%" is a percent sign, and a '%' before any other character is shown as it is.
std::string Placeholders(std::string_view text);

// The text with each placeholder replaced by the next of the values, in order, whatever its
// letter ("%d" takes a number already written out); "%%" gives '%'. A placeholder past the last
// value is left out.
std::string Fill(std::string_view text, const std::vector<std::string>& values);

// The translated text filled in, or the English one when the translation's placeholders are not
// the English text's, in number, letter or order: Kodi's strings fall back on English likewise.
std::string FillTranslated(std::string_view translated, std::string_view english,
                           const std::vector<std::string>& values);
} // namespace tavro_kodi
