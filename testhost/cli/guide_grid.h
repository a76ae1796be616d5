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

std::string GuideGrid(const SessionData& data, const GridShape& shape);
} // namespace pvrhost_cli
