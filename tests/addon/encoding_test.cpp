// The request address: its query encoding, its parameter order and the Cookie header's text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "build_config.h"
#include "request_text.h"

namespace
{
// Every byte but letters, digits, hyphen, period, underscore and tilde becomes %XX.
std::string EncodedByRule(unsigned char byte)
{
  // The parameter is an unsigned char because isalnum is defined only for EOF and values from 0 to
  // 255; a plain char may be negative for bytes from 0x80.
  if (isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~')
    return std::string(1, static_cast<char>(byte));
  char text[4];
  // "%%" prints one percent sign and "%02X" two uppercase digits, so byte 10 gives "%0A"; with the
  // terminator that fills text exactly.
  snprintf(text, sizeof(text), "%%%02X", byte);
  return text;
}

TEST(QueryEncoding, EveryByteAsTheRuleSays)
{
  for (int byte = 0; byte < 256; ++byte)
  {
    // Built by count, so that byte 0 makes a string of length one, not an empty one.
    const std::string text(1, static_cast<char>(byte));
    EXPECT_EQ(EncodedByRule(static_cast<unsigned char>(byte)), tavro::EncodeQueryText(text))
        << "byte " << byte;
  }
  // The last letter is two bytes in UTF-8, C3 and A9, and each is escaped by itself.
  EXPECT_EQ("p%26w%3Dx%20y%2Bz%C3%A9", tavro::EncodeQueryText("p&w=x y+zé"));
}

TEST(ApiUrl, KeysInByteOrderAndNoQuestionMarkWithoutParameters)
{
  const std::string base = TAVRO_API_BASE_URL;
  EXPECT_EQ(base + "logout", tavro::BuildApiUrl("logout", {}));
  ParamList params;
  // Filled in the reverse of the expected order, so the query shows sorting by key; an empty value
  // still keeps its "=".
  params["pass"] = "";
  params["login"] = "";
  EXPECT_EQ(base + "login?login=&pass=", tavro::BuildApiUrl("login", params));
  EXPECT_EQ(base + "epg?cid=-5&day=050314",
            tavro::BuildApiUrl("epg", {{"day", "050314"}, {"cid", "-5"}}));
}

TEST(CookieText, EntriesInNameOrderJoinedBySemicolon)
{
  EXPECT_EQ("", tavro::BuildCookieText({}));
  EXPECT_EQ("S=1", tavro::BuildCookieText({{"S", "1"}}));
  EXPECT_EQ("A=1; B=2", tavro::BuildCookieText({{"B", "2"}, {"A", "1"}}));
}
} // namespace
