// pvr-host's command line: the options before the steps.
#include "options.h"

#include <fstream>
#include <map>

#include "steps.h"

namespace pvrhost_cli
{
namespace
{
bool AddSetting(const std::string& line, Options& options)
{
  const size_t equals = line.find('=');
  if (equals == std::string::npos || equals == 0)
    return false;
  options.settings.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  return true;
}

bool ReadSettingsFile(const std::string& path, Options& options, std::string& error)
{
  std::ifstream file(path);
  if (!file)
  {
    error = "cannot read the settings file " + path;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(file, line); ++number)
  {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == '#')
      continue;
    if (!AddSetting(line, options))
    {
      error = path + ":" + std::to_string(number) + ": expected NAME=VALUE";
      return false;
    }
  }
  return true;
}

bool ParseSimulation(const std::string& kind, pvrhost::Simulate& simulate)
{
  using pvrhost::Simulate;
  static const std::map<std::string, Simulate> kinds = {
      {"missing-addon-library", Simulate::MissingAddonLibrary},
      {"missing-pvr-library", Simulate::MissingPvrLibrary},
      {"missing-addon-function", Simulate::MissingAddonFunction},
      {"missing-pvr-function", Simulate::MissingPvrFunction},
      {"refuse-addon", Simulate::RefuseAddonRegistration},
      {"refuse-pvr", Simulate::RefusePvrRegistration},
  };
  const auto found = kinds.find(kind);
  if (found == kinds.end())
    return false;
  simulate = found->second;
  return true;
}

// The session's options. A value that is missing, or is another option or a step, was forgotten:
// taking that word as the value would give the command line another meaning.
bool ParseSessionOption(const std::string& option, const char* value, Options& options,
                        std::string& error)
{
  const std::string text = value != nullptr ? value : "";
  const bool given = !text.empty() && text.rfind("--", 0) != 0 && !IsStepName(text);
  long long end = 0;
  int channel = 0;
  if (option == "--span" && given && ParseTime("now+" + text, 0, end) && end > 0)
    options.spanSeconds = end;
  else if (option == "--tune" && given && ParseChannel(text, channel))
    options.tune = channel;
  else if (option == "--html" && given)
    options.htmlPath = text;
  else
  {
    error = option == "--span"   ? "--span takes a length such as 90m, 6h or 2d"
            : option == "--tune" ? "--tune takes a channel id"
                                 : "--html takes the file for the guide's page";
    return false;
  }
  return true;
}
// --record's folder, and the time that --now fixes (Unix seconds only: "now" is what it sets).
bool ParseRecordOption(const std::string& option, const std::string& value, Options& options,
                       std::string& error)
{
  long long at = 0;
  if (option == "--record" && !value.empty() && !IsStepName(value))
    options.recordDir = value;
  else if (option == "--now" && value.rfind("now", 0) != 0 && ParseTime(value, 0, at))
    options.now = at;
  else
  {
    error = option == "--record" ? "--record takes the folder for the recording"
                                 : "--now takes a time in Unix seconds";
    return false;
  }
  return true;
}
} // namespace

std::string WithoutValue(const std::string& text)
{
  const size_t equals = text.find('=');
  return equals == std::string::npos ? text : text.substr(0, equals) + "=…";
}

const char* Usage()
{
  return "usage: pvr-host --addon PATH [--json] [--setting NAME=VALUE]... [--settings FILE]\n"
         "                [--simulate KIND] [--span LENGTH] [--tune CHANNEL] [--html FILE]\n"
         "                [--record DIR] [--now UNIXTIME] STEP...\n"
         "PATH: the add-on's library, or its folder (the library that addon.xml names, with the\n"
         "      defaults of resources/settings.xml before the settings given)\n"
         "steps: create status destroy info call:NAME channels-amount channels:tv channels:radio\n"
         "       groups-amount groups:tv groups:radio members:GROUP guide:CHANNEL:START:END\n"
         "       stream:CHANNEL has-settings get-settings set-setting:NAME=VALUE\n"
         "       session (alone: what the media center does when it starts the add-on;\n"
         "                --span 6h|2d its guide's length, --tune the channel it tunes,\n"
         "                --html a page of its guide)\n"
         "times: Unix seconds, or now, now+6h, now-1d, now+30m, now+90s (--now fixes now)\n"
         "--record DIR: every exchange with the service kept in DIR, one JSON file each,\n"
         "              without the login, the password, the session id or a stream's query\n"
         "simulations: missing-addon-library missing-pvr-library missing-addon-function\n"
         "             missing-pvr-function refuse-addon refuse-pvr\n";
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
  int i = 1;
  // Every option but --json and --help takes one value.
  const auto value = [&](const std::string& option, std::string& out)
  {
    if (i + 1 >= argc)
    {
      error = option + " needs a value";
      return false;
    }
    out = argv[++i];
    return true;
  };
  for (; i < argc; ++i)
  {
    const std::string arg = argv[i];
    std::string v;
    if (arg.rfind("--", 0) != 0)
      break;
    if (arg == "--json")
      options.json = true;
    else if (arg == "--help")
      options.help = true;
    else if (arg == "--addon")
    {
      if (!value(arg, options.addonPath))
        return false;
    }
    else if (arg == "--setting")
    {
      if (!value(arg, v))
        return false;
      if (!AddSetting(v, options))
      {
        error = "--setting needs NAME=VALUE";
        return false;
      }
    }
    else if (arg == "--settings")
    {
      if (!value(arg, v) || !ReadSettingsFile(v, options, error))
        return false;
    }
    else if (arg == "--span" || arg == "--tune" || arg == "--html")
    {
      if (!ParseSessionOption(arg, i + 1 < argc ? argv[++i] : nullptr, options, error))
        return false;
    }
    else if (arg == "--record" || arg == "--now")
    {
      if (!value(arg, v) || !ParseRecordOption(arg, v, options, error))
        return false;
    }
    else if (arg == "--simulate")
    {
      if (!value(arg, v))
        return false;
      if (!ParseSimulation(v, options.simulate))
      {
        error = "unknown simulation " + v;
        return false;
      }
    }
    else
    {
      error = "unknown option " + WithoutValue(arg);
      return false;
    }
  }
  options.steps.assign(argv + i, argv + argc);
  if (options.addonPath.empty() && !options.help)
  {
    error = "--addon PATH is required";
    return false;
  }
  return true;
}
} // namespace pvrhost_cli
