// The fake service's built-in subscription: its channel catalogue and its generated week of guide.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace tavro_fake
{

struct Channel
{
  int id = 0;
  std::string name; // UTF-8
  std::string icon; // path below the site address, e.g. "/img/ico/101.gif"
  bool isVideo = true;
};

struct Group
{
  std::string name;
  std::vector<Channel> channels;
};

struct Programme
{
  std::string title;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

constexpr std::uint64_t kDefaultSeed = 20140305;
// The one channel with an empty icon path.
constexpr int kEmptyIconChannel = 1207;
// The one channel whose guide lacks the day after today (UTC): its epg answer for that date is
// {"epg":[]}, so a guide window ends early there.
constexpr int kMissingDayChannel = 102;

// The catalogue in answer order: groups deliberately unsorted, "Music" and "music" both present,
// some channels listed in two groups, about a tenth radio, names in several scripts.
const std::vector<Group>& BuiltInCatalogue();
std::string BuiltInCatalogueJson(); // the channel_list answer
std::string CatalogueJson(const std::vector<Group>& groups);

// The programmes that start on the UTC date holding `instant`, in time order. The guide covers
// the day before the anchor's date to six days after it; other dates, channels not in the
// built-in catalogue and the missing day give an empty list. Programmes last 5 to 180 minutes,
// follow each other without gaps, and the last one of a day runs past midnight into the next.
std::vector<Programme> BuiltInGuideDay(int cid, std::time_t instant, std::time_t anchor,
                                       std::uint64_t seed = kDefaultSeed);
std::string GuideJson(const std::vector<Programme>& programmes); // the epg answer

// Dates as the epg function takes them: "ddmmyy" of the UTC date.
std::string DayParam(std::time_t instant);
// Midnight UTC starting the date of a "ddmmyy" text; false when the text is not such a date.
bool ParseDayParam(const std::string& text, std::int64_t& midnight);

} // namespace tavro_fake
