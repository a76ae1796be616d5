// pvr-host's command line: the options before the steps, and the secrets it must never print.
#pragma once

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
  // (empty: the first TV channel) and the file for the guide's HTML page (empty: none).
  std::string span = "1d";
  std::string tune;
  std::string htmlPath;
};

// Parses argv; false with a one-line message (never holding a setting's value) on a bad option.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);
const char* Usage();

// Every password that the command line or a step names is held here, and every text that the
// host writes by itself goes through Redact, so that no password reaches the output or an error.
void AddSecret(const std::string& value);
std::string Redact(std::string text);
} // namespace pvrhost_cli
