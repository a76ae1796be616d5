// The guide as a text grid: one line per channel, time across, each programme from a bar.
#pragma once

#include <string>

#include "session_data.h"

namespace pvrhost_cli
{
struct GridShape
{
  long long from = 0; // the time at the left edge
  int hours = 3;      // how much time the grid spans
  int minutesPerCell = 2;
  int nameCells = 22; // the column of channel numbers and names
};

// The finest scale at which the hours fit in `cells` beside a column of names; the left edge is
// the caller's. A cell's minutes divide the half hour, so that every clock of the scale falls on
// the start of a cell.
GridShape FitGrid(int hours, int cells);

std::string GuideGrid(const SessionData& data, const GridShape& shape);
} // namespace pvrhost_cli
