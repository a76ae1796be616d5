// The shipped library's whole symbol table, local symbols included: what only tests call stays
// out of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "symbol_table.h"

namespace
{
// Every defined symbol's demangled name: local ones too, which the dynamic table leaves out.
std::vector<std::string> SymbolNames()
{
  return symbol_table::SymbolNames("-C --defined-only", TAVRO_ADDON_PATH);
}

bool StartsWith(const std::string& text, const std::string& start)
{
  return text.compare(0, start.size(), start) == 0;
}

// A symbol that is one of the test conveniences.
bool IsTestConvenience(const std::string& name)
{
  if (StartsWith(name, "ChannelList::ChannelList(std::initializer_list<") ||
      StartsWith(name, "ChannelList::operator==") || StartsWith(name, "TavroChannel::operator==") ||
      StartsWith(name, "TavroTV::Build") || StartsWith(name, "TavroTV::Encode"))
    return true;
  // The readers take only the parsed answer; an overload on the answer's text is the tests'.
  for (const char* reader : {"tavro::ReadLoginAnswer", "tavro::IsSessionExpiredAnswer",
                             "tavro::ReadChannelList", "tavro::ReadEpgDay", "tavro::ReadStreamUrl"})
    if (StartsWith(name, reader))
    {
      const size_t parameters = name.find('(');
      return parameters != std::string::npos && name.compare(parameters + 1, 5, "Json:") != 0;
    }
  return false;
}

TEST(ShippedSymbols, NoneOfTheTestConveniences)
{
  const std::vector<std::string> names = SymbolNames();
  // The table is read at all: the readers that the add-on runs are in it.
  ASSERT_NE(names.end(),
            std::find(names.begin(), names.end(), "tavro::ReadChannelList(Json::Value const&)"));
  for (const std::string& name : names)
    EXPECT_FALSE(IsTestConvenience(name)) << name;
}

// The check itself, on names as nm shows them, so that a rename cannot make it pass unseen.
TEST(ShippedSymbols, TheCheckKnowsEachConvenience)
{
  const char* const conveniences[] = {
      "ChannelList::ChannelList(std::initializer_list<TavroChannel>)",
      "ChannelList::operator==(ChannelList const&) const",
      "tavro::ReadChannelList(std::__cxx11::basic_string<char, std::char_traits<char>, "
      "std::allocator<char> > const&)",
      "tavro::ReadStreamUrl[abi:cxx11](std::__cxx11::basic_string<char, std::char_traits<char>, "
      "std::allocator<char> > const&)",
      "TavroTV::BuildApiUrl(std::__cxx11::basic_string<char, std::char_traits<char>, "
      "std::allocator<char> > const&, std::map<...> const&)",
      "TavroTV::EncodeQueryText(std::__cxx11::basic_string<char, std::char_traits<char>, "
      "std::allocator<char> > const&) [clone .cold]"};
  for (const char* name : conveniences)
    EXPECT_TRUE(IsTestConvenience(name)) << name;
  for (const char* name :
       {"tavro::ReadChannelList(Json::Value const&)",
        "tavro::ReadStreamUrl[abi:cxx11](Json::Value const&)",
        "ChannelList::ChannelList(std::vector<TavroChannel, std::allocator<TavroChannel> >)",
        "TavroTV::GetChannelList()", "tavro::BuildCookieText(std::map<...> const&)"})
    EXPECT_FALSE(IsTestConvenience(name)) << name;
}
} // namespace
