// The guide page: every programme that the add-on handed over, in its channel's row, and
// nothing that needs the network.
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <json/json.h>
#include <set>
#include <tuple>

#include "fake_data.h"
#include "processes.h"
#include "temp_folder.h"

namespace
{
using Programme = std::tuple<long long, long long, std::string>; // start, end, title
using Guide = std::map<unsigned, std::multiset<Programme>>;

std::string Unescaped(std::string text)
{
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, c] : entities)
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), c);
  return text;
}

// The guide records of the --json lines, by the channel that each guide operation named.
Guide FromJsonLines(const std::string& out)
{
  Guide guide;
  Json::Reader reader;
  for (const std::string& line : e2e::Lines(out))
  {
    Json::Value value;
    EXPECT_TRUE(reader.parse(line, value)) << line;
    const std::string step = value["step"].asString();
    if (step.rfind("guide:", 0) != 0)
      continue;
    auto& row = guide[static_cast<unsigned>(std::stoul(step.substr(6)))];
    for (const Json::Value& record : value["records"])
      row.insert(
          {record["startTime"].asInt64(), record["endTime"].asInt64(), record["title"].asString()});
  }
  return guide;
}

// The text between the first `open` at or after `from` and the `close` after it; empty when
// there is none. `from` moves past it.
std::string Between(const std::string& text, const std::string& open, const std::string& close,
                    size_t& from)
{
  const size_t start = text.find(open, from);
  const size_t end = start == std::string::npos ? start : text.find(close, start + open.size());
  if (end == std::string::npos)
  {
    from = std::string::npos;
    return "";
  }
  from = end + close.size();
  return text.substr(start + open.size(), end - start - open.size());
}

// The boxes of the page, by the channel id that their row shows.
Guide FromPage(const std::string& html)
{
  Guide guide;
  for (const std::string& line : e2e::Lines(html))
  {
    size_t at = 0;
    if (line.rfind("<div class=\"name", 0) != 0 || line.find("<small>") == std::string::npos)
      continue;
    auto& programmes = guide[static_cast<unsigned>(std::stoul(Between(line, "<small>", "<", at)))];
    while (at != std::string::npos && line.find("<div class=\"p", at) != std::string::npos)
    {
      const long long start = std::stoll(Between(line, "data-start=\"", "\"", at));
      const long long end = std::stoll(Between(line, "data-end=\"", "\"", at));
      programmes.insert({start, end, Unescaped(Between(line, "<b>", "</b>", at))});
    }
  }
  return guide;
}

// The guide records of the --json lines in the order handed over, with the span asked for.
struct Row
{
  long long from = 0, to = 0;
  std::vector<Programme> programmes;
};

std::map<unsigned, Row> RowsInOrder(const std::string& out)
{
  std::map<unsigned, Row> rows;
  Json::Reader reader;
  for (const std::string& line : e2e::Lines(out))
  {
    Json::Value value;
    if (!reader.parse(line, value) || value["step"].asString().rfind("guide:", 0) != 0)
      continue;
    unsigned channel = 0;
    Row row;
    std::sscanf(value["step"].asCString(), "guide:%u:%lld:%lld", &channel, &row.from, &row.to);
    for (const Json::Value& record : value["records"])
      row.programmes.emplace_back(record["startTime"].asInt64(), record["endTime"].asInt64(),
                                  record["title"].asString());
    rows[channel] = row;
  }
  return rows;
}

// One session run as the demo runs it, with its report as --json lines and its page.
class GuidePageTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    e2e::FakeCommand fake;
    ASSERT_GT(fake.Port(), 0);
    const test_support::TempFolder temp("guide-page");
    const std::string page = temp.Inside("guide.html");
    // The span starts at today's noon (UTC). The fake lists a programme under the date that it
    // starts on, so in the first hours after midnight the programme on air stands in the day
    // before, which a window from now does not ask for.
    const long long noon = std::time(nullptr) / 86400 * 86400 + 12 * 3600;
    run = e2e::RunPvrHost({"--addon", TAVRO_ADDON_PATH, "--json", "--setting", "login=demo",
                           "--setting", "password=demo", "--now", std::to_string(noon), "--span",
                           "2d", "--html", page, "session"},
                          {{"http_proxy", fake.ProxyUrl()}, {"no_proxy", ""}, {"NO_PROXY", ""}});
    html = e2e::ReadFile(page);
  }
  static e2e::Finished run;
  static std::string html;
};
e2e::Finished GuidePageTest::run;
std::string GuidePageTest::html;

TEST_F(GuidePageTest, HoldsEveryProgrammeOfTheSpanInItsChannelsRow)
{
  ASSERT_EQ(run.status, 0) << run.err;
  const Guide handed = FromJsonLines(run.out);
  size_t programmes = 0;
  for (const auto& [channel, row] : handed)
    programmes += row.size();
  ASSERT_GT(programmes, handed.size()) << "the span holds programmes";
  EXPECT_EQ(FromPage(html), handed);

  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("class=\"now\""), std::string::npos);
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
}

// The fake's guide has no gaps, so each row starts with the programme on air when the span
// starts and goes on, day after day, to the one on air when it ends. The channel whose guide
// lacks tomorrow stops early and is left out.
TEST_F(GuidePageTest, EveryRowRunsFromWhatIsOnNowToTheSpansEnd)
{
  ASSERT_EQ(run.status, 0) << run.err;
  const std::map<unsigned, Row> rows = RowsInOrder(run.out);
  ASSERT_FALSE(rows.empty()) << run.out;
  for (const auto& [channel, row] : rows)
  {
    if (channel == static_cast<unsigned>(tavro_fake::kMissingDayChannel))
      continue;
    ASSERT_FALSE(row.programmes.empty()) << channel;
    const auto& [firstStart, firstEnd, firstTitle] = row.programmes.front();
    EXPECT_LE(firstStart, row.from) << channel << " " << firstTitle;
    EXPECT_GT(firstEnd, row.from) << channel << " " << firstTitle;
    for (size_t i = 1; i < row.programmes.size(); ++i)
      EXPECT_EQ(std::get<1>(row.programmes[i - 1]), std::get<0>(row.programmes[i]))
          << channel << " at " << i;
    const auto& [lastStart, lastEnd, lastTitle] = row.programmes.back();
    EXPECT_LT(lastStart, row.to) << channel << " " << lastTitle;
    EXPECT_GE(lastEnd, row.to) << channel << " " << lastTitle;
  }
}
} // namespace
