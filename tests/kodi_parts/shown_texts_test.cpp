// The add-on's texts as Kodi shows them: a translation's placeholders filled in order, English
// whenever a translation's placeholders are not the English text's, and the English strings.po
// holding each message's text word for word under its id.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "addon_texts.h"
#include "text_fill.h"

namespace
{
using tavro_kodi::FillTranslated;

struct FillCase
{
  const char* translated;
  const char* english;
  std::vector<std::string> values;
  const char* shown;
};

TEST(ShownTextsTest, TranslationFilledOrEnglishWhenItsPlaceholdersDiffer)
{
  const char* english = "Channel %s could not be tuned: %s (%d)";
  const std::vector<std::string> values = {"Euronews", "no answer", "7"};
  const FillCase cases[] = {
      {"Kanal %s: %s (%d)", english, values, "Kanal Euronews: no answer (7)"},
      {"", english, values, "Channel Euronews could not be tuned: no answer (7)"},
      // A placeholder too many would make printf read past its values; one too few, a letter
      // changed or two swapped would show a value in the wrong place.
      {"Kanal %s: %s (%d) %s", english, values,
       "Channel Euronews could not be tuned: no answer (7)"},
      {"Kanal %s (%d)", english, values, "Channel Euronews could not be tuned: no answer (7)"},
      {"Kanal %s: %d (%s)", english, values, "Channel Euronews could not be tuned: no answer (7)"},
      {"Kanal %n%s: %s (%d)", english, values, "Kanal %nEuronews: no answer (7)"},
      // A percent sign is written "%%", or stands before no placeholder's letter.
      {"100 %% %s", "All %s", {"x"}, "100 % x"},
      {"50 % von %s", "Half of %s", {"x"}, "50 % von x"},
      {"Ende %", "End", {}, "Ende %"},
      {"Fehler %s", "Failed.", {}, "Failed."},
      // Values missing leave their placeholders out rather than reading past the list.
      {"%s und %s", "%s and %s", {"a"}, "a und "},
  };
  for (const FillCase& c : cases)
    EXPECT_EQ(FillTranslated(c.translated, c.english, c.values), c.shown) << c.translated;
}

// The message's text in the English strings.po: the msgid under the context "#ID".
std::string EnglishString(const std::string& po, unsigned int id)
{
  const std::string context = "msgctxt \"#" + std::to_string(id) + "\"\nmsgid \"";
  const size_t at = po.find(context);
  if (at == std::string::npos)
    return "(no string #" + std::to_string(id) + ")";
  const size_t begin = at + context.size();
  std::string text;
  for (size_t i = begin; i < po.size() && po[i] != '"' && po[i] != '\n'; ++i)
    text += po[i] == '\\' && i + 1 < po.size() ? po[++i] : po[i];
  return text;
}

TEST(ShownTextsTest, EnglishStringsHoldEachMessageWordForWord)
{
  std::ifstream file(TAVRO_KODI_ENGLISH_STRINGS);
  ASSERT_TRUE(file) << TAVRO_KODI_ENGLISH_STRINGS;
  std::stringstream po;
  po << file.rdbuf();
  std::set<unsigned int> ids;
  for (const tavro_kodi::AddonText& text : tavro_kodi::kShownTexts)
  {
    EXPECT_TRUE(ids.insert(text.id).second) << text.id << " is given twice";
    EXPECT_GE(text.id, 30100u) << text.english;
    EXPECT_LE(text.id, 30199u) << text.english;
    EXPECT_EQ(EnglishString(po.str(), text.id), text.english);
  }
}
} // namespace
