// How many cells wide the report may be: COLUMNS, the terminal's width, or 80.
#pragma once

namespace pvrhost_cli
{
// COLUMNS when it is set, for a file or a pipe too; else the terminal's own size when stdout is
// a terminal; else 80.
int OutputCells();
} // namespace pvrhost_cli
