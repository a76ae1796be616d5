// pvr-host's command line: the options before the steps.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host.h"

namespace pvrhost_cli
{
struct Options
{
  std::string addonPath;
  bool json = false;
  bool help = false;
  std::vector<std::pair<std::string, std::string>> settings; // in the order given
  pvrhost::Simulate simulate = pvrhost::Simulate::None;
  std::vector<std::string> steps;
  // For the session step: the guide's length after now ("6h", "2d"), the channel to tune
  // (none: the first TV channel) and the file for the guide's HTML page (empty: none).
  long long spanSeconds = 86400;
  std::optional<int> tune;
  std::string htmlPath;
  // The folder that --record keeps the exchanges with the service in (empty: none).
  std::string recordDir;
  // The time that now stands for (--now), in the session and in the steps' times.
  std::optional<long long> now;
};

// Parses argv; false with a one-line message on a bad option. A message never holds a
// setting's value, so that the password cannot reach it.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);
const char* Usage();

// An argument as a message names it: cut before its first "=", after which a setting's value
// would come.
std::string WithoutValue(const std::string& text);
} // namespace pvrhost_cli
