// The session's report as a person reads it.
#pragma once

#include <string>

#include "session_data.h"

namespace pvrhost_cli
{
// The sign-in, the channel and group counts, the channels by group, the next hours of the
// guide as a grid, and the stream address of the tuned channel; the lists and the grid fit in
// `cells` columns.
std::string SessionReport(const SessionData& data, int cells);
} // namespace pvrhost_cli
