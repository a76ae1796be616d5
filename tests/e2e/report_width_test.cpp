// The session's report fits where it is shown: a terminal's width, 80 columns anywhere else.
#include <gtest/gtest.h>

#include "fake_service.h"
#include "processes.h"

namespace
{
// Cells a terminal gives the text: two for the East Asian wide forms that the fake's names and
// titles use, one for every other code point (they hold no combining marks).
int Cells(const std::string& line)
{
  int cells = 0;
  for (size_t i = 0; i < line.size(); ++i)
  {
    const unsigned char lead = static_cast<unsigned char>(line[i]);
    if ((lead & 0xC0) == 0x80)
      continue;
    char32_t c = lead;
    if (lead >= 0xE0 && i + 2 < line.size())
      c = (lead & 0x0F) << 12 | (line[i + 1] & 0x3F) << 6 | (line[i + 2] & 0x3F);
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
    cells += wide ? 2 : 1;
  }
  return cells;
}

// The report's lists and grid: from the channels by group to the line before the stream.
std::vector<std::string> ListsAndGrid(const std::string& report)
{
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : e2e::Lines(report))
  {
    inside = (inside || line == "channels by group:") && line.rfind("stream of", 0) != 0;
    if (inside && line.rfind("guide: ", 0) != 0)
      lines.push_back(line);
  }
  return lines;
}

TEST(ReportWidthTest, ListsAndGridFitTheTerminalOrEightyColumns)
{
  e2e::FakeCommand fake;
  ASSERT_GT(fake.Port(), 0);
  const struct
  {
    std::string how;
    std::string columnsVariable;    // empty: unset
    unsigned short terminalColumns; // 0: stdout is a pipe
    int width;
  } cases[] = {
      {"a pipe", "", 0, 80},
      {"a pipe with COLUMNS", "200", 0, 200},
      {"a narrow COLUMNS", "50", 0, 50},
      {"a terminal's own width", "", 120, 120},
      {"COLUMNS over the terminal's", "100", 50, 100},
      {"a narrow terminal", "", 60, 60},
      {"a wide terminal", "", 200, 200},
  };
  for (const auto& c : cases)
  {
    const e2e::Finished run =
        e2e::RunPvrHost({"--addon", TAVRO_ADDON_PATH, "--setting", "login=demo", "--setting",
                         "password=demo", "--span", "6h", "session"},
                        {{"http_proxy", fake.ProxyUrl()},
                         {"no_proxy", ""},
                         {"NO_PROXY", ""},
                         {"all_proxy", ""},
                         {"COLUMNS", c.columnsVariable}},
                        c.terminalColumns);
    ASSERT_EQ(run.status, 0) << c.how << ": " << run.err;
    const std::vector<std::string> lines = ListsAndGrid(run.out);
    ASSERT_GT(lines.size(), 20u) << c.how << "\n" << run.out;
    int widest = 0;
    for (const std::string& line : lines)
    {
      EXPECT_LE(Cells(line), c.width) << c.how << ": " << line;
      widest = std::max(widest, Cells(line));
    }
    // The room is used, not only respected.
    EXPECT_GT(widest, c.width * 9 / 10) << c.how << "\n" << run.out;
    // The labels take up to two fifths of the width, and a wide terminal gives every channel's
    // label room enough to be whole. Every box has room for a title beside its bar.
    bool grid = false;
    for (const std::string& line : lines)
    {
      const bool row = grid && line.find('|') != std::string::npos && line[0] != ' ';
      grid = grid || line.rfind("guide of the next 3 hours", 0) == 0;
      if (!row)
        continue;
      std::string label = line.substr(0, line.find('|'));
      label.erase(label.find_last_not_of(' ') + 1);
      EXPECT_LE(Cells(label), c.width * 2 / 5) << c.how << ": " << line;
      if (c.width >= 200)
      {
        EXPECT_EQ(label.find("…"), std::string::npos) << line;
      }
      EXPECT_EQ(line.find("||"), std::string::npos) << c.how << ": " << line;
      EXPECT_NE(line.back(), '|') << c.how << ": " << line;
    }
    EXPECT_TRUE(grid) << c.how << "\n" << run.out;
  }
}
} // namespace
