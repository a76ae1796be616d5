// The guide as a text grid: one line per channel, time across, each programme from a bar.
#include "guide_grid.h"

#include <algorithm>

#include "text_cells.h"

namespace pvrhost_cli
{
namespace
{
constexpr int kWidestName = 22;
constexpr int kNarrowestName = 14;

// The time scale above the rows: a clock at every half hour, over a tick, and a dot every five
// cells from the half hour when five cells divide it.
std::string Scale(const GridShape& shape, int cells, long long secondsPerCell)
{
  std::string clocks(static_cast<size_t>(shape.nameCells + 1), ' ');
  std::string ticks = clocks;
  const long long dotSeconds = 1800 % (5 * secondsPerCell) == 0 ? 5 * secondsPerCell : 1800;
  int used = 0;
  for (int cell = 0; cell < cells; ++cell)
  {
    const long long at = shape.from + cell * secondsPerCell;
    const bool halfHour = at % 1800 < secondsPerCell;
    ticks += halfHour ? '|' : (at % 1800 % dotSeconds < secondsPerCell ? '.' : ' ');
    if (halfHour && cell >= used && cell + 5 <= cells)
    {
      clocks += std::string(static_cast<size_t>(cell - used), ' ') + ClockText(at);
      used = cell + 5;
    }
  }
  ticks.erase(ticks.find_last_not_of(' ') + 1);
  return clocks + "\n" + ticks + "\n";
}

std::string Row(const GuideRow& row, const GridShape& shape, int cells, long long secondsPerCell)
{
  const std::string name = std::to_string(row.channel.uniqueId) + " " + row.channel.channelName;
  std::string line = FitCells(name, shape.nameCells) + " ";
  int cursor = 0;
  for (const pvrhost::EpgRecord& programme : row.programmes)
  {
    const long long start = (programme.startTime - shape.from) / secondsPerCell;
    const long long end = (programme.endTime - shape.from + secondsPerCell - 1) / secondsPerCell;
    const int first = static_cast<int>(std::max<long long>(start, cursor));
    const int last = static_cast<int>(std::min<long long>(end, cells));
    if (last <= first)
      continue;
    line += std::string(static_cast<size_t>(first - cursor), ' ') + "|" +
            FitCells(programme.title, last - first - 1);
    cursor = last;
  }
  line += std::string(static_cast<size_t>(cells - cursor), ' ');
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}
} // namespace

GridShape FitGrid(int hours, int cells)
{
  GridShape shape;
  shape.hours = hours;
  for (const int minutes : {1, 2, 3, 5, 6, 10, 15, 30})
  {
    shape.minutesPerCell = minutes;
    shape.nameCells = std::min(kWidestName, cells - 1 - hours * 60 / minutes);
    if (shape.nameCells >= kNarrowestName)
      return shape;
  }
  // Narrower than any scale: the terminal wraps the grid.
  shape.nameCells = kNarrowestName;
  return shape;
}

std::string GuideGrid(const SessionData& data, const GridShape& shape)
{
  const long long secondsPerCell = shape.minutesPerCell * 60LL;
  const int cells = static_cast<int>(shape.hours * 3600LL / secondsPerCell);
  std::string grid = Scale(shape, cells, secondsPerCell);
  for (const GuideRow& row : data.guide)
    grid += Row(row, shape, cells, secondsPerCell);
  return grid;
}
} // namespace pvrhost_cli
