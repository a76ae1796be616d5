// The guide as a text grid: one line per channel, time across, each programme from a bar.
#include "guide_grid.h"

#include <algorithm>
#include <vector>

#include "text_cells.h"

namespace pvrhost_cli
{
namespace
{
// The programme on air keeps its bar and the start of its title however soon it ends, or
// whatever an overlapping programme before it took: "|Ne…".
constexpr int kOnAirCells = 4;

std::string Label(const pvrhost::ChannelRecord& channel)
{
  return std::to_string(channel.uniqueId) + " " + channel.channelName;
}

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

struct Box
{
  int first, last; // the cells of its bar and title, from the bar on
  const std::string* title;
};

// The boxes of a row from now on. A box needs a cell beside its bar, or it would draw an empty
// box, "||": a programme left with its bar alone gives that cell to the box before it, or has
// no box when none ends there.
std::vector<Box> Boxes(const GuideRow& row, const GridShape& shape, long long now, int cells,
                       long long secondsPerCell)
{
  std::vector<Box> boxes;
  int cursor = 0;
  for (const pvrhost::EpgRecord& programme : row.programmes)
  {
    // The grid starts in the cell of now: what ended before now has no place in it.
    if (programme.endTime <= now)
      continue;
    const long long start = (programme.startTime - shape.from) / secondsPerCell;
    const long long end = (programme.endTime - shape.from + secondsPerCell - 1) / secondsPerCell;
    const int first = static_cast<int>(std::max<long long>(start, cursor));
    int last = static_cast<int>(std::min<long long>(end, cells));
    if (programme.startTime <= now)
      last = std::min(cells, std::max(last, first + kOnAirCells));
    if (last - first >= 2)
      boxes.push_back({first, last, &programme.title});
    else if (last > first && !boxes.empty() && boxes.back().last == first)
      boxes.back().last = last;
    cursor = std::max(cursor, last);
  }
  return boxes;
}

std::string Row(const GuideRow& row, const GridShape& shape, long long now, int cells,
                long long secondsPerCell)
{
  std::string line = FitCells(Label(row.channel), shape.nameCells) + " ";
  int cursor = 0;
  for (const Box& box : Boxes(row, shape, now, cells, secondsPerCell))
  {
    line += std::string(static_cast<size_t>(box.first - cursor), ' ') + "|" +
            FitCells(*box.title, box.last - box.first - 1);
    cursor = box.last;
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}
} // namespace

int WidestLabel(const SessionData& data)
{
  int widest = 0;
  for (const GuideRow& row : data.guide)
    widest = std::max(widest, CellWidth(Label(row.channel)));
  return widest;
}

GridShape FitGrid(int minutes, int cells, int widestLabel)
{
  GridShape shape;
  shape.minutes = minutes;
  shape.nameCells = std::max(1, std::min(widestLabel, cells * 2 / 5));
  for (const int perCell : {1, 2, 3, 5, 6, 10, 15, 30})
  {
    shape.minutesPerCell = perCell;
    if (cells - 1 - (minutes + perCell - 1) / perCell >= shape.nameCells)
      return shape;
  }
  // Narrower than any scale: the terminal wraps the grid.
  return shape;
}

std::string GuideGrid(const SessionData& data, const GridShape& shape)
{
  const long long secondsPerCell = shape.minutesPerCell * 60LL;
  const int cells = (shape.minutes + shape.minutesPerCell - 1) / shape.minutesPerCell;
  std::string grid = Scale(shape, cells, secondsPerCell);
  for (const GuideRow& row : data.guide)
    grid += Row(row, shape, data.now, cells, secondsPerCell);
  return grid;
}
} // namespace pvrhost_cli
