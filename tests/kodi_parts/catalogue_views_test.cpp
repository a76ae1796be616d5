// The catalogue as the Kodi front end hands it over: channel numbers in the service's order, TV
// and radio each counted on their own, and each group's members numbered among their kind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "catalogue_views.h"

namespace
{
using tavro_kodi::ChannelsOf;
using tavro_kodi::MembersOf;

// Names whose alphabetical order differs from the list's, a channel listed under two groups, a
// mixed group, and a long group name that Kodi's field cuts.
ChannelList Sample(const std::string& longName)
{
  return ChannelList({{10, "Sport 10", "", false, "Sport"},
                      {2, "Sport 2", "", false, "Sport"},
                      {50, "Radio B", "", true, "Sport"},
                      {1, "Sport 1", "", false, "Sport"},
                      {40, "Radio A", "", true, "Music"},
                      {2, "Sport 2", "", false, longName},
                      {3, "News", "", false, longName + "x"}});
}

std::vector<std::pair<int, unsigned>> Numbered(const ChannelList& list, bool radio)
{
  std::vector<std::pair<int, unsigned>> numbered;
  for (const auto& view : ChannelsOf(list, radio))
    numbered.emplace_back(list[view.position].Id, view.number);
  return numbered;
}

std::vector<std::pair<int, unsigned>> Members(const ChannelList& list, const std::string& name,
                                              bool radio, size_t fieldSize)
{
  std::vector<std::pair<int, unsigned>> members;
  for (const auto& member : MembersOf(list, name, radio, fieldSize))
    members.emplace_back(member.id, member.number);
  return members;
}

TEST(KodiCatalogueTest, ChannelsAreNumberedByFirstAppearanceEachKindOnItsOwn)
{
  const ChannelList list = Sample("Long");
  EXPECT_EQ(Numbered(list, false),
            (std::vector<std::pair<int, unsigned>>{{10, 1}, {2, 2}, {1, 3}, {3, 4}}));
  EXPECT_EQ(Numbered(list, true), (std::vector<std::pair<int, unsigned>>{{50, 1}, {40, 2}}));
}

TEST(KodiCatalogueTest, MembersAreNumberedAmongTheirGroupsMembersOfTheirKind)
{
  const ChannelList list = Sample("Long");
  EXPECT_EQ(Members(list, "Sport", false, 1024),
            (std::vector<std::pair<int, unsigned>>{{10, 1}, {2, 2}, {1, 3}}));
  EXPECT_EQ(Members(list, "Sport", true, 1024), (std::vector<std::pair<int, unsigned>>{{50, 1}}));
  EXPECT_TRUE(Members(list, "Spor", false, 1024).empty());
}

// Kodi asks by the name its field kept: the cut at a character's boundary, which two long names
// that begin alike share.
TEST(KodiCatalogueTest, MembersOfALongNameAreThoseOfEveryGroupWithItsCut)
{
  const std::string longName = std::string(1020, 'a') + "ëë"; // the second ë crosses the cut
  const ChannelList list = Sample(longName);
  const std::string kept = std::string(1020, 'a') + "ë";
  EXPECT_EQ(Members(list, kept, false, 1024),
            (std::vector<std::pair<int, unsigned>>{{2, 1}, {3, 2}}));
}
} // namespace
