// The built-in subscription as the fake serves it: catalogue, guide days and stream addresses.
#include "fake_fixture.h"
#include "temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

namespace tavro_fake_test
{
namespace
{

using tavro_fake::BuiltInCatalogue;
using tavro_fake::Group;
using tavro_fake::Programme;

// Any change to this instant must keep the tests' literal dates in step: "050314" is its day,
// "040314" the day before and "110314" six days later.
constexpr std::time_t kAnchor = 1394031600; // 5 March 2014, 15:00 UTC
constexpr std::time_t kDay = 86400;
// The remainder is 54000 s, or 15 hours, which leaves 1393977600, 00:00 UTC. This works because
// time_t counts whole 86400 s days from a UTC midnight.
constexpr std::time_t kAnchorMidnight = kAnchor - kAnchor % kDay;

// The code points of a UTF-8 text; malformed sequences fail the test.
std::vector<char32_t> CodePoints(const std::string& text)
{
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();)
  {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // Lead bytes 0x80 to 0xC1 get length 0: they are continuation bytes, or leads that could only
    // start an overlong form.
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    EXPECT_NE(length, 0) << text;
    // A length of 0 would never advance i, so the loop has to end here; the second check keeps the
    // reads below inside the text.
    if (length == 0 || i + length > text.size())
      break;
    // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives U+00E9.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k)
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.push_back(point);
    i += length;
  }
  return points;
}

// The first two tests have only an upper bound, so their order matters: "latin" means 0x80 to
// 0x24F because ASCII has already returned. The labels must match those that the catalogue test
// looks up.
std::string ScriptOf(char32_t c)
{
  if (c < 0x80)
    return "ascii";
  if (c < 0x250)
    return "latin";
  if (c >= 0x370 && c < 0x400)
    return "greek";
  if (c >= 0x400 && c < 0x530)
    return "cyrillic";
  if (c >= 0x600 && c < 0x700)
    return "arabic";
  if (c >= 0x3040 && c < 0xA000)
    return "cjk";
  return "other";
}

class GuideTest : public FakeServiceTest
{
protected:
  void SetUp() override
  {
    FakeServiceTest::SetUp();
    // A fixed anchor lets the tests ask for literal dates, whatever day they run on.
    fake.SetGuideAnchor(kAnchor);
    cookie = SignIn();
  }
  // The day goes into the query unescaped, so it may hold only characters that are valid there.
  // Only the body is returned; a caller that expects a refusal reads the error code from it.
  std::string Epg(int cid, const std::string& day)
  {
    return Call("epg?cid=" + std::to_string(cid) + "&day=" + day, cookie.c_str()).body;
  }
  std::string cookie;
};

TEST_F(FakeServiceTest, ServesTheBuiltInCatalogue)
{
  const std::string cookie = SignIn();
  const Json::Value served = ParseJson(Call("channel_list", cookie.c_str()).body);
  const std::vector<Group>& catalogue = BuiltInCatalogue();
  // Both sides are parsed, so spacing and the order of keys don't matter.
  EXPECT_EQ(served, ParseJson(tavro_fake::BuiltInCatalogueJson()));
  ASSERT_EQ(served["groups"].size(), catalogue.size());
  const Json::Value& channel = served["groups"][0]["channels"][0];
  EXPECT_TRUE(channel["id"].isString());
  EXPECT_TRUE(channel["is_video"].isInt());
  EXPECT_EQ(channel["icon"].asString(), "/img/ico/" + channel["id"].asString() + ".gif");
}

TEST(BuiltInCatalogueTest, HasTheAwkwardPartsOfARealSubscription)
{
  // Keyed by channel id, so its size counts distinct channels, while each value counts the
  // listings of one channel across the groups.
  std::map<int, int> listings;
  std::set<int> radio;
  std::set<std::string> scripts;
  std::vector<std::string> groupNames;
  int emptyIcons = 0;
  for (const Group& group : BuiltInCatalogue())
  {
    groupNames.push_back(group.name);
    for (const auto& channel : group.channels)
    {
      ++listings[channel.id];
      if (!channel.isVideo)
        radio.insert(channel.id);
      // This counts listings, not channels: the channel without an icon must therefore be listed
      // just once for the total to be 1.
      if (channel.icon.empty())
        ++emptyIcons;
      else
        EXPECT_EQ(channel.icon, "/img/ico/" + std::to_string(channel.id) + ".gif");
      for (char32_t c : CodePoints(channel.name))
        scripts.insert(ScriptOf(c));
    }
  }
  const std::size_t channels = listings.size();
  EXPECT_GE(channels, 130u);
  EXPECT_LE(channels, 170u);
  EXPECT_GE(groupNames.size(), 10u);
  // Multiplying avoids the rounding of a division. The two bounds allow from a twentieth to a
  // sixth: with 150 channels, 8 to 25 radio stations.
  EXPECT_GE(radio.size() * 20, channels) << "about a tenth are radio";
  EXPECT_LE(radio.size() * 6, channels);
  int listedTwice = 0;
  for (const auto& entry : listings)
    listedTwice += entry.second == 2 ? 1 : 0;
  EXPECT_GE(listedTwice, 3);
  EXPECT_EQ(emptyIcons, 1);
  EXPECT_EQ(listings.count(tavro_fake::kEmptyIconChannel), 1u);
  for (const char* script : {"latin", "greek", "cyrillic", "arabic", "cjk"})
    EXPECT_EQ(scripts.count(script), 1u) << script;

  const std::set<std::string> distinct(groupNames.begin(), groupNames.end());
  EXPECT_EQ(distinct.size(), groupNames.size());
  // The set compares by case, so 2 means that both spellings exist as separate groups.
  EXPECT_EQ(distinct.count("Music") + distinct.count("music"), 2u);
  EXPECT_FALSE(std::is_sorted(groupNames.begin(), groupNames.end()));
}

TEST(BuiltInGuideTest, DaysAreContiguousCrossMidnightAndCoverTheWeek)
{
  for (const Group& group : BuiltInCatalogue())
    for (const auto& channel : group.channels)
    {
      SCOPED_TRACE(channel.id);
      // 0 means that there is no earlier day to join on to, as on the first day and after the
      // missing one.
      std::int64_t previousEnd = 0;
      for (int day = -1; day <= 6; ++day)
      {
        const std::time_t midnight = kAnchorMidnight + day * kDay;
        // Any instant within a day selects that day; 01:00 is passed here rather than its
        // midnight.
        const std::vector<Programme> programmes =
            tavro_fake::BuiltInGuideDay(channel.id, midnight + 3600, kAnchor);
        if (channel.id == tavro_fake::kMissingDayChannel && day == 1)
        {
          EXPECT_TRUE(programmes.empty());
          previousEnd = 0;
          continue;
        }
        ASSERT_FALSE(programmes.empty()) << "day " << day;
        if (previousEnd != 0)
        {
          EXPECT_EQ(programmes.front().start, previousEnd);
        }
        for (std::size_t i = 0; i < programmes.size(); ++i)
        {
          const Programme& p = programmes[i];
          // A programme belongs to the day in which it starts. The last one must run past
          // midnight, so the next day's first programme starts where it ends, not at 00:00.
          EXPECT_GE(p.start, midnight);
          EXPECT_LT(p.start, midnight + kDay);
          EXPECT_GE(p.end - p.start, 5 * 60);
          EXPECT_LE(p.end - p.start, 180 * 60);
          EXPECT_FALSE(p.title.empty());
          if (i > 0)
          {
            EXPECT_EQ(p.start, programmes[i - 1].end);
          }
        }
        EXPECT_GT(programmes.back().end, midnight + kDay);
        previousEnd = programmes.back().end;
      }
    }
}

TEST(BuiltInGuideTest, IsEmptyOutsideTheWeekAndForUnknownChannels)
{
  // These are 3 and 12 March, the nearest days outside the guide on either side: it runs from the
  // day before the anchor to six days after.
  for (std::time_t instant : {kAnchorMidnight - 2 * kDay, kAnchorMidnight + 7 * kDay})
    EXPECT_TRUE(tavro_fake::BuiltInGuideDay(101, instant, kAnchor).empty());
  EXPECT_TRUE(tavro_fake::BuiltInGuideDay(99999, kAnchor, kAnchor).empty());
}

TEST(BuiltInGuideTest, FollowsTheSeed)
{
  auto titlesAndTimes = [](std::uint64_t seed)
  { return tavro_fake::GuideJson(tavro_fake::BuiltInGuideDay(101, kAnchor, kAnchor, seed)); };
  // Equal seeds must give equal text, so nothing in the guide may depend on the time of the call
  // or on earlier calls.
  EXPECT_EQ(titlesAndTimes(7), titlesAndTimes(7));
  EXPECT_NE(titlesAndTimes(7), titlesAndTimes(8));
}

TEST_F(GuideTest, EpgAnswersTheDayOfItsDateParameter)
{
  struct Case
  {
    int cid;
    const char* day;
    std::time_t midnight; // 0: an empty guide
  };
  const Case cases[] = {
      {101, "050314", kAnchorMidnight},
      {101, "040314", kAnchorMidnight - kDay},
      {101, "110314", kAnchorMidnight + 6 * kDay},
      {101, "030314", 0},
      {101, "120314", 0},
      {tavro_fake::kMissingDayChannel, "060314", 0},
      {tavro_fake::kMissingDayChannel, "070314", kAnchorMidnight + 2 * kDay},
      {99999, "050314", 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.cid) + " " + c.day);
    const std::string body = Epg(c.cid, c.day);
    // A day without programmes is a normal answer with an empty array, not an error; malformed
    // dates below must give an error instead.
    if (c.midnight == 0)
      EXPECT_EQ(ParseJson(body), ParseJson(R"({"epg":[]})"));
    else
      EXPECT_EQ(ParseJson(body),
                ParseJson(tavro_fake::GuideJson(fake.GuideDay(c.cid, c.midnight))));
  }
  const Json::Value first = ParseJson(Epg(101, "050314"))["epg"][0];
  EXPECT_TRUE(first["progname"].isString());
  EXPECT_TRUE(first["ut_start"].isIntegral());
  EXPECT_TRUE(first["ut_end"].isIntegral());
  // In turn: no date, too few digits, day 32, month 00, and letters for the year.
  for (const char* bad : {"", "5314", "320314", "050014", "0503aa"})
    EXPECT_NE(ErrorCode(Epg(101, bad)), 0) << bad;
}

TEST_F(GuideTest, GuideDirectoryReplacesTheBuiltInGuide)
{
  const test_support::TempFolder temp("fake-guide");
  const std::string& dir = temp.Path();
  const std::string day = R"({"epg":[{"progname":"Ohne Titel","ut_start":5,"ut_end":6}]})";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // fake is given the folder.
  std::ofstream(dir + "/101_050314.json") << day;
  fake.SetGuideDir(dir);
  EXPECT_EQ(Epg(101, "050314"), day);
  // No file exists for this date, and the fake must not fall back on its built-in guide, which has
  // programmes for channel 101 that day.
  EXPECT_EQ(ParseJson(Epg(101, "060314")), ParseJson(R"({"epg":[]})"));
}

TEST_F(GuideTest, GetUrlGivesEveryChannelAFreshAddress)
{
  std::set<std::string> seen;
  for (const Group& group : BuiltInCatalogue())
    for (const auto& channel : group.channels)
    {
      const std::string url =
          ParseJson(Call("get_url?cid=" + std::to_string(channel.id), cookie.c_str()).body)["url"]
              .asString();
      const std::string stream =
          "http/ts://stream.tavro.tv:8080/live/" + std::to_string(channel.id) + "/index.ts?token=";
      EXPECT_EQ(url.compare(0, stream.size(), stream), 0) << url;
      EXPECT_NE(url.find(' '), std::string::npos) << "options follow a space";
      // Only the part before the space is compared, so differing options can't hide a repeated
      // address. Channels listed in two groups are asked for twice, which shows that the token
      // changes between calls for one channel too.
      EXPECT_TRUE(seen.insert(url.substr(0, url.find(' '))).second) << "every call differs";
    }
  EXPECT_EQ(ErrorCode(Call("get_url?cid=99999", cookie.c_str()).body), 404);
  EXPECT_NE(ErrorCode(Call("get_url", cookie.c_str()).body), 0);
}

TEST_F(GuideTest, ASetCatalogueDecidesWhichChannelsExist)
{
  const std::string catalogue =
      R"({"groups":[{"name":"Only","channels":[{"id":"7","name":"Seven","icon":"","is_video":true}]}]})";
  // The cookie from SetUp stays in use, so replacing the catalogue must not end the session.
  fake.SetCatalogue(catalogue);
  EXPECT_EQ(Call("channel_list", cookie.c_str()).body, catalogue);
  EXPECT_EQ(ErrorCode(Call("get_url?cid=7", cookie.c_str()).body), 0);
  EXPECT_EQ(ErrorCode(Call("get_url?cid=101", cookie.c_str()).body), 404);
  // Guide days are still generated for a channel of the new catalogue, while 101, which has
  // programmes under the built-in one, now gets an empty guide.
  EXPECT_FALSE(ParseJson(Epg(7, "050314"))["epg"].empty());
  EXPECT_TRUE(ParseJson(Epg(101, "050314"))["epg"].empty());
}

} // namespace
} // namespace tavro_fake_test
