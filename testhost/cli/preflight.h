// The mistakes in a command line that pvr-host finds before it loads or runs anything.
#pragma once

#include <string>

#include "options.h"

namespace pvrhost_cli
{
// False with a one-line message (exit status 2) for a file to write that cannot be written,
// and for a setting that an add-on folder does not list when its settings.xml lists settings.
bool CheckBeforeRunning(const Options& options, std::string& error);

// True when the file can be written: it is opened for appending and, if it was not there
// before, removed again, so that nothing is left behind when the run stops early.
bool CanWrite(const std::string& path, std::string& why);
} // namespace pvrhost_cli
