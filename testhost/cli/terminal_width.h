// How many cells wide the report may be: the terminal's width, or 80 when stdout is none.
#pragma once

namespace pvrhost_cli
{
// COLUMNS, then the terminal's own size, when stdout is a terminal; 80 otherwise (a file, a
// pipe), and when neither says.
int OutputCells();
} // namespace pvrhost_cli
