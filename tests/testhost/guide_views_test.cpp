// The guide as pvr-host draws it, from a session's records made by hand: the text grid in a
// terminal of a given width, and the page's words. The times are read in a zone set here.
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

#include "child_process.h"
#include "guide_grid.h"
#include "guide_html.h"
#include "session_report.h"
#include "text_cells.h"

namespace
{
using pvrhost_cli::GuideRow;
using pvrhost_cli::SessionData;

// Tue 25 Dec 2029 23:01:00 UTC.
constexpr long long kNow = 1892934060;

class InZone
{
public:
  explicit InZone(const char* zone)
  {
    const char* before = std::getenv("TZ");
    m_before = before != nullptr ? before : "";
    m_had = before != nullptr;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~InZone()
  {
    if (m_had)
      setenv("TZ", m_before.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  std::string m_before;
  bool m_had = false;
};

pvrhost::EpgRecord Programme(long long start, long long end, const std::string& title)
{
  pvrhost::EpgRecord record;
  record.startTime = start;
  record.endTime = end;
  record.title = title;
  return record;
}

GuideRow Row(unsigned id, const std::string& name, std::vector<pvrhost::EpgRecord> programmes)
{
  GuideRow row;
  row.channel.uniqueId = id;
  row.channel.channelName = name;
  row.programmes = std::move(programmes);
  return row;
}

// Two channels: one whose programme on air ends half a minute after now, before a long film,
// and one whose guide starts with a programme already over and overlaps itself after it.
SessionData Guide(long long span)
{
  SessionData data;
  data.now = data.guideStart = kNow;
  data.guideEnd = kNow + span;
  data.guide.push_back(Row(
      101, "Первый канал Международный",
      {Programme(kNow - 3600, kNow + 30, "Новости дня"),
       Programme(kNow + 30, kNow + 3 * 3600, "Очень длинный фильм о природе, людях и городах")}));
  data.guide.push_back(
      Row(7, "B",
          {Programme(kNow - 7200, kNow - 10, "Over"), Programme(kNow - 600, kNow + 1200, "Shown"),
           Programme(kNow - 300, kNow + 60, "Overlapped"),
           Programme(kNow + 1200, kNow + 1260, "中央电视台新闻")}));
  return data;
}

using test_support::Lines;

// The grid's line of the channel with this label's start.
std::string GridLine(const std::string& grid, const std::string& start)
{
  for (const std::string& line : Lines(grid))
    if (line.rfind(start, 0) == 0)
      return line;
  return "";
}

TEST(GuideViewsTest, TextIsCutToItsCellsWithAnEllipsis)
{
  const struct
  {
    std::string text;
    int cells;
    std::string fitted;
  } cases[] = {
      {"Первый канал", 12, "Первый канал"},
      {"Первый канал", 14, "Первый канал  "},
      {"Первый канал Международный", 14, "Первый канал… "},
      {"Первый канал Международный", 15, "Первый канал М…"},
      {"中央电视台", 5, "中央…"},
      {"中央电视台", 6, "中央… "},
      {"中央电视台", 1, "…"},
      {"中央电视台", 2, "… "},
      {"Weather", 1, "W"},
      {"Weather", 0, ""},
      {"a\tb", 3, "a b"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(pvrhost_cli::FitCells(c.text, c.cells), c.fitted) << c.text << " in " << c.cells;
    EXPECT_EQ(pvrhost_cli::CellWidth(pvrhost_cli::FitCells(c.text, c.cells)), c.cells);
  }
}

TEST(GuideViewsTest, TheGridUsesTheTerminalAndKeepsWhatIsOnAir)
{
  InZone utc("UTC");
  for (const int cells : {60, 80, 120, 200})
  {
    const SessionData data = Guide(90 * 60);
    const std::string report = pvrhost_cli::SessionReport(data, cells);
    EXPECT_NE(report.find("\nguide of the next 90 minutes (now 23:01):\n"), std::string::npos)
        << report;
    const size_t at = report.find("guide of the next");
    const std::string grid = report.substr(report.find('\n', at) + 1);
    for (const std::string& line : Lines(grid))
      EXPECT_LE(pvrhost_cli::CellWidth(line), cells) << cells << ": " << line;

    // Whole labels where the width allows, and an ellipsis where it does not.
    const std::string film = GridLine(grid, "101 ");
    if (cells >= 70)
    {
      EXPECT_EQ(film.rfind("101 Первый канал Международный |", 0), 0u) << cells << ": " << film;
    }
    else
    {
      EXPECT_NE(film.substr(0, film.find('|')).find("…"), std::string::npos) << film;
    }
    // The news on air for half a minute more keeps its start; the film is cut with "…".
    EXPECT_NE(film.find("|Но"), std::string::npos) << cells << ": " << film;
    EXPECT_NE(film.find("|Очень"), std::string::npos) << cells << ": " << film;
    if (cells <= 80)
    {
      EXPECT_EQ(film.substr(film.size() - 3), "…") << cells << ": " << film;
    }

    // What was over before now is left out; of two programmes on air, both keep a start.
    const std::string overlaps = GridLine(grid, "7 B ");
    EXPECT_EQ(overlaps.find("Over|"), std::string::npos) << overlaps;
    EXPECT_EQ(overlaps.find("|Over"), std::string::npos) << overlaps;
    EXPECT_NE(overlaps.find("|Sh"), std::string::npos) << cells << ": " << overlaps;
    EXPECT_NE(overlaps.find("|Ov"), std::string::npos) << cells << ": " << overlaps;
  }
  // A span longer than the grid's three hours says so.
  EXPECT_NE(pvrhost_cli::SessionReport(Guide(86400), 80).find("guide of the next 3 hours"),
            std::string::npos);
}

size_t Count(const std::string& text, const std::string& part)
{
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(GuideViewsTest, TheGridDrawsNoBoxWithoutRoomForItsTitle)
{
  // Five minutes a cell from now, 1892934000: a programme left with its bar alone gives its
  // cell to the box before it, and has no box when none ends where it starts.
  constexpr long long kFrom = 1892934000;
  SessionData data;
  data.now = data.guideStart = kFrom;
  data.guideEnd = kFrom + 3600;
  data.guide.push_back(
      Row(1, "A",
          {Programme(kFrom - 600, kFrom + 600, "One"), Programme(kFrom + 600, kFrom + 1260, "Two"),
           Programme(kFrom + 1260, kFrom + 2400, "Three"),
           Programme(kFrom + 2700, kFrom + 2760, "Minute"),
           Programme(kFrom + 3300, kFrom + 3600, "Last")}));
  pvrhost_cli::GridShape shape;
  shape.from = kFrom;
  shape.minutes = 60;
  shape.minutesPerCell = 5;
  shape.nameCells = 3;
  EXPECT_EQ(GridLine(pvrhost_cli::GuideGrid(data, shape), "1 A"), "1 A |One |T…");
}

TEST(GuideViewsTest, TheLabelsTakeUpToTwoFifthsAndTheScaleTheFinestThatFitsBeside)
{
  const struct
  {
    int cells, widestLabel;
    int nameCells, minutesPerCell;
  } cases[] = {
      {50, 25, 20, 10}, {50, 12, 12, 5},  {60, 30, 24, 6},  {80, 30, 30, 5},
      {80, 40, 32, 5},  {200, 30, 30, 2}, {200, 12, 12, 1}, {20, 25, 8, 30},
  };
  for (const auto& c : cases)
  {
    const pvrhost_cli::GridShape shape = pvrhost_cli::FitGrid(180, c.cells, c.widestLabel);
    EXPECT_EQ(shape.nameCells, c.nameCells) << c.cells << " cells, label " << c.widestLabel;
    EXPECT_EQ(shape.minutesPerCell, c.minutesPerCell) << c.cells << ", " << c.widestLabel;
  }
}

TEST(GuideViewsTest, TheViewsDateTheirDaysNameTheirZoneAndTitleEveryProgramme)
{
  const struct
  {
    const char* zone;
    std::string named, corner;
    std::string first, second;
  } cases[] = {
      {"UTC", "; times in UTC", ">times in<br>UTC<", "Tue 25 Dec", "Wed 26 Dec"},
      {"CET-1", "; times in CET (UTC+01:00)", ">times in<br>CET<", "Wed 26 Dec", "Thu 27 Dec"},
      {"<-0330>3:30", "; times in UTC-03:30", ">times in<br>UTC-03:30<", "Tue 25 Dec",
       "Wed 26 Dec"},
  };
  for (const auto& c : cases)
  {
    InZone zone(c.zone);
    const std::string html = pvrhost_cli::GuideHtml(Guide(2 * 86400));
    EXPECT_NE(html.find(c.named), std::string::npos) << c.zone;
    EXPECT_NE(html.find(c.corner), std::string::npos) << c.zone;
    EXPECT_NE(html.find(">" + c.first + "</b></div>"), std::string::npos) << c.zone << html;
    // A midnight shows its clock, and the day that starts there its date once, above it.
    EXPECT_EQ(Count(html, "<b>" + c.second + "</b>"), 1u) << c.zone << html;
    EXPECT_NE(html.find("\">00:00</div>"), std::string::npos) << c.zone;
    EXPECT_NE(html.find("a radio channel"), std::string::npos);
    EXPECT_NE(pvrhost_cli::SessionReport(Guide(2 * 86400), 80).find(c.named + "\n"),
              std::string::npos)
        << c.zone;
  }
  InZone utc("UTC");
  const std::string html = pvrhost_cli::GuideHtml(Guide(2 * 86400));
  // A programme of a minute has its whole title and times on hover.
  EXPECT_NE(html.find("title=\"中央电视台新闻&#10;Tue 25 Dec 23:21–23:22\""), std::string::npos)
      << html;
  EXPECT_NE(html.find("title=\"Новости дня&#10;Tue 25 Dec 22:01–23:01\""), std::string::npos);
}

TEST(GuideViewsTest, ThePageHatchesARowFromWhereItsGuideEnds)
{
  InZone utc("UTC");
  const struct
  {
    std::string how;
    std::vector<pvrhost::EpgRecord> programmes;
    std::string end; // empty: none
  } cases[] = {
      {"a guide to the span's end", {Programme(kNow - 60, kNow + 7200, "All")}, ""},
      {"a guide past it", {Programme(kNow - 60, kNow + 9000, "All")}, ""},
      {"a guide that ends an hour in",
       {Programme(kNow - 60, kNow + 1800, "One"), Programme(kNow + 1800, kNow + 3600, "Two")},
       "<div class=\"end\" style=\"left:240px\" title=\"no guide after Wed 26 Dec "
       "00:01\"><span>no guide after Wed 26 Dec 00:01</span></div>"},
      {"an overlap that ends last",
       {Programme(kNow - 60, kNow + 5400, "Long"), Programme(kNow + 600, kNow + 1200, "Short")},
       "<div class=\"end\" style=\"left:360px\""},
      {"no guide", {}, "<div class=\"end\" style=\"left:0px\" title=\"no guide\">"},
  };
  for (const auto& c : cases)
  {
    SessionData data;
    data.now = data.guideStart = kNow;
    data.guideEnd = kNow + 7200;
    data.guide.push_back(Row(5, "Five", c.programmes));
    const std::string html = pvrhost_cli::GuideHtml(data);
    if (c.end.empty())
    {
      EXPECT_EQ(html.find("class=\"end\""), std::string::npos) << c.how;
    }
    else
    {
      EXPECT_NE(html.find(c.end), std::string::npos) << c.how << html;
      EXPECT_EQ(Count(html, "class=\"end\""), 1u) << c.how;
    }
  }
}
} // namespace
