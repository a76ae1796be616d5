// The session step: what the media center does with a PVR client from its start to its end.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace pvrhost_cli
{
// True when the steps name the session step, which runs alone.
bool IsSession(const std::vector<std::string>& steps);

// Loads the add-on and runs the session: create, identity, TV and radio channels, the groups
// and the members of each, the guide of every channel for the span, one channel tuned, destroy.
// Prints the report (or with --json the line of every operation) and returns one of the exit
// statuses of exit_status.h, the same as for a list of steps.
int RunSession(const Options& options);
} // namespace pvrhost_cli
