// pvr-host's command line: the options before the steps.
#include "options.h"

#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "addon_folder.h"
#include "steps.h"

namespace pvrhost_cli
{
namespace
{
// The first "=" splits the word, so a value may hold more of them: "a=b=c" sets a to "b=c".
// Nothing is trimmed here, unlike in a settings file, and "login=" gives an empty value. A false
// return carries no message; the caller supplies one.
bool AddSetting(const std::string& line, Options& options)
{
  const size_t equals = line.find('=');
  // An "=" at position 0 would mean a setting without a name.
  if (equals == std::string::npos || equals == 0)
    return false;
  options.settings.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  return true;
}

// The text without the spaces, tabs and carriage returns at its ends.
std::string Trimmed(const std::string& text)
{
  // For " demo\r" the first kept character is at 1 and the last at 4, so 4 - 1 + 1 = 4 characters
  // remain. A text of blanks alone has no first character, and substr would throw on npos, hence
  // the separate empty result.
  const size_t first = text.find_first_not_of(" \t\r");
  return first == std::string::npos
             ? std::string()
             : text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Appends to the same list as --setting, so that settings from files and from the command line
// keep their common order. Pairs read before a bad line stay in the list, but the false return
// ends the whole parse.
bool ReadSettingsFile(const std::string& path, Options& options, std::string& error)
{
  std::ifstream file(path);
  if (!file)
  {
    error = "cannot read the settings file " + path;
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  // The media center's own settings.xml, as it keeps it in its userdata folder for the add-on.
  std::string content = text.str();
  // The bytes of a UTF-8 byte order mark are skipped along with the blanks, so that an XML file
  // that begins with one is still known by its "<". The search runs on a copy, which leaves the
  // stream at its start for the line loop below.
  const size_t first = content.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (first != std::string::npos && content[first] == '<')
    return pvrhost::ReadSettingsValues(path, options.settings, error);
  std::string line;
  // The number goes up for blank lines and comments too, so that it matches what an editor shows.
  // An empty file yields no lines and is accepted.
  for (int number = 1; std::getline(text, line); ++number)
  {
    // A hand-written file lines its values up: "login = demo" sets login to demo.
    line = Trimmed(line);
    // Only a "#" that comes first on the line starts a comment; in "password = a#b" it belongs to
    // the value.
    if (line.empty() || line[0] == '#')
      continue;
    const size_t equals = line.find('=');
    // Without an "=" this takes the whole line as the name, which the test below then refuses.
    const std::string name = Trimmed(line.substr(0, equals));
    if (equals != std::string::npos && !name.empty())
      options.settings.emplace_back(name, Trimmed(line.substr(equals + 1)));
    else
    {
      // The message gives the place but not the line's text, which might hold a password.
      error = path + ":" + std::to_string(number) +
              ": expected NAME=VALUE, or the media center's <settings> XML";
      return false;
    }
  }
  return true;
}

// An unknown word leaves the simulation as it was.
bool ParseSimulation(const std::string& kind, pvrhost::Simulate& simulate)
{
  using pvrhost::Simulate;
  // These words are listed again in Usage, and a change here has to be made there too.
  // Simulate::None has no word, since leaving the option out selects it.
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
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  const bool given = !text.empty() && text.rfind("--", 0) != 0 && !IsStepName(text);
  // The span is taken from now, so that its end must be a time that the host can hand on.
  const long long now = static_cast<long long>(std::time(nullptr));
  long long end = 0;
  int channel = 0;
  // "6h" is read as "now+6h", and subtracting now again leaves 21600 seconds. The span therefore
  // doesn't depend on the clock used, which matters because main applies --now only after parsing.
  // A length of zero fails the test end > now.
  if (option == "--span" && given && ParseTime("now+" + text, now, end) && end > now)
    options.spanSeconds = end - now;
  else if (option == "--tune" && given && ParseChannel(text, channel))
    options.tune = channel;
  else if (option == "--html" && given)
    options.htmlPath = text;
  else
  {
    // One message per option covers a missing value as well as an unusable one. The last branch
    // relies on the caller passing only these three options.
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
  // The 0 handed to ParseTime as the present is never a real base, because values that begin with
  // "now" are turned away first.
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

// "login=demo" becomes "login=…", where the ellipsis shows that something was cut; a text without
// "=" comes back whole.
std::string WithoutValue(const std::string& text)
{
  const size_t equals = text.find('=');
  return equals == std::string::npos ? text : text.substr(0, equals) + "=…";
}

// Written by hand next to the parser: a new option, step or exit status needs its line here as
// well.
const char* Usage()
{
  return "usage: pvr-host --addon PATH [--json] [--setting NAME=VALUE]... [--settings FILE]\n"
         "                [--simulate KIND] [--span LENGTH] [--tune CHANNEL] [--html FILE]\n"
         "                [--record DIR] [--now UNIXTIME] STEP...\n"
         "       pvr-host -h | --help\n"
         "PATH: the add-on's library, or its folder (the library that addon.xml names, with the\n"
         "      defaults of resources/settings.xml before the settings given)\n"
         "steps: create status destroy info call:NAME channels-amount channels:tv channels:radio\n"
         "       groups-amount groups:tv groups:radio members:GROUP guide:CHANNEL:START:END\n"
         "       stream:CHANNEL has-settings get-settings set-setting:NAME=VALUE\n"
         "       session (alone: what the media center does when it starts the add-on;\n"
         "                --span 6h|2d its guide's length, --tune the channel it tunes,\n"
         "                --html a page of its guide)\n"
         "call:NAME: one of the operations whose answer is fixed (timers, recordings, channel\n"
         "      editing, reading a stream: a wrong NAME lists them all), with every record and\n"
         "      buffer filled with 0xA5; prints its result (a PVR_ERROR with its meaning, e.g.\n"
         "      call:AddTimer: -2 (not implemented)) and whether it left them untouched\n"
         "times: Unix seconds, or now, now+6h, now-1d, now+30m, now+90s (--now fixes now)\n"
         "--record DIR: every exchange with the service kept in DIR, one JSON file each,\n"
         "              without the login, the password, the session id or a stream's query\n"
         "simulations: missing-addon-library missing-pvr-library missing-addon-function\n"
         "             missing-pvr-function refuse-addon refuse-pvr\n"
         "--settings FILE: lines of NAME=VALUE (# starts a comment; the spaces around NAME and\n"
         "      VALUE are dropped), or the media center's own settings.xml:\n"
         "      <settings><setting id=\"login\" value=\"demo\"/>...</settings>\n"
         "      (or <setting id=\"login\">demo</setting>); --setting and files apply in order.\n"
         "      For a folder whose settings.xml lists its settings, other names are refused.\n"
         "exit status: 0 every step ran; 1 the add-on cannot be loaded; 2 a bad option,\n"
         "      step, setting, output file or recording folder (found before anything runs);\n"
         "      3 the service cannot be reached, or the sign-in got neither a session nor\n"
         "      the service's refusal: an HTTP error status whatever its body, an answer\n"
         "      that is not the service's JSON or broke off, no answer within the add-on's\n"
         "      bound, a session no cookie can carry (each its own line); 4 the service\n"
         "      refused the sign-in (a whole answer with a success status whose \"error\"\n"
         "      object has a numeric code other than 11); 5 the add-on failed to start\n"
         "      otherwise. A create that fails among steps gives 3, 4 or 5 once all have\n"
         "      run.\n";
}

// Reads options up to the first word that isn't one; that word and all after it are steps, so a
// --json behind a step isn't read as an option. On failure the options may be partly filled.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
  // The index is shared with the lambda below, which moves it onto the value it takes. With
  // "pvr-host --addon lib create", i goes from 1 to 2 for the value, the loop moves it to 3, and
  // "create" ends the options.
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
    // Of the words with a single dash only -h counts as an option; another one ends the options
    // and becomes the first step.
    if (arg.rfind("--", 0) != 0 && arg != "-h")
      break;
    if (arg == "--json")
      options.json = true;
    else if (arg == "--help" || arg == "-h")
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
        // The refused word isn't quoted, since it may be a password typed without its name.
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
      // A missing value is passed on as null instead of going through the lambda, so that the
      // message can say what kind of value the option takes.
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
      // Someone may write "--login=demo" as one word, and the message must then show only
      // "--login=…".
      error = "unknown option " + WithoutValue(arg);
      return false;
    }
  }
  // The steps are only copied here; Run parses them later. If no word is left the list is empty,
  // which main reports with the usage.
  options.steps.assign(argv + i, argv + argc);
  // Help needs no add-on, but a bad option beside --help has already failed above.
  if (options.addonPath.empty() && !options.help)
  {
    error = "--addon PATH is required";
    return false;
  }
  return true;
}
} // namespace pvrhost_cli
