// The guide as a text grid: one line per channel, time across, each programme from a bar.
#pragma once

#include <string>

#include "session_data.h"

namespace pvrhost_cli
{
struct GridShape
{
  long long from = 0; // the time at the left edge
  int minutes = 180;  // how much time the grid spans
  int minutesPerCell = 2;
  int nameCells = 22; // the column of channel numbers and names
};

// The cells a row's label takes whole: the channel's number, a space and its name.
int WidestLabel(const SessionData& data);

// The column of labels gets what the widest label needs, up to two fifths of `cells`; the scale
// is then the finest at which the minutes fit beside it. A cell's minutes divide the half hour,
// so that every clock of the scale falls on the start of a cell. The left edge is the caller's.
GridShape FitGrid(int minutes, int cells, int widestLabel);

std::string GuideGrid(const SessionData& data, const GridShape& shape);
} // namespace pvrhost_cli
