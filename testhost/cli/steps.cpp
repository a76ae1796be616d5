// pvr-host's steps: parsing each one as written and running it against the host.
#include "steps.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <map>

#include "code_names.h"
#include "json_text.h"
#include "options.h"
#include "step_actions.h"

namespace pvrhost_cli
{
namespace
{
// Joins the text shown for a step with the action that does its work. ParseStep builds one from
// ParseAction's result, and Run hands both parts to RunAction. The text is not parsed again, so it
// may differ from what was typed, as it does for a masked password.
class ActionStep : public Step
{
public:
  ActionStep(std::string text, Action action) : Step(std::move(text)), m_action(std::move(action))
  {
  }
  StepOutput Run(pvrhost::Host& host) override;

private:
  Action m_action;
};

StepOutput ActionStep::Run(pvrhost::Host& host)
{
  return RunAction(Text(), m_action, host);
}
} // namespace

// Builds the JSON and the human report side by side, so a member added to one usually needs its
// line in the other. It catches nothing: an exception from the action passes to the caller, and no
// report is made.
StepOutput RunAction(const std::string& text, const Action& action, pvrhost::Host& host)
{
  // Counted before the action runs, so that the notifications after this position are the step's
  // own. This holds as long as actions only append to the queue; if one shortened it, begin() +
  // before could lie past the end.
  const size_t before = host.Notifications().size();
  const Outcome outcome = action(host);
  JsonObject json;
  json.Text("step", text).Raw("result", outcome.result);
  const auto meaning = [](const std::string& what)
  { return what.empty() ? std::string() : " (" + what + ")"; };
  std::string human = text + ": " + outcome.result + meaning(outcome.meaning) + "\n";
  for (const auto& [key, value] : outcome.extra)
  {
    json.Raw(key, value);
    // A meaning is optional: a key without one gets the empty text, which the lambda above turns
    // into nothing, while "ok" becomes " (ok)".
    const auto found = outcome.extraMeanings.find(key);
    human += "  " + key + ": " + value +
             meaning(found != outcome.extraMeanings.end() ? found->second : "") + "\n";
  }
  // Tested by flag and not by whether records is empty, so a record step that received nothing
  // still reports an empty list and handlesMatched.
  if (outcome.hasRecords)
  {
    json.Raw("records", JsonArray(outcome.records)).Bool("handlesMatched", host.HandlesMatched());
    for (const std::string& record : outcome.records)
      human += "  " + record + "\n";
    human += std::string("  handlesMatched: ") + (host.HandlesMatched() ? "true" : "false") + "\n";
  }
  std::vector<std::string> notifications;
  const auto& queued = host.Notifications();
  // Copied out of the host's queue because the list is both walked here and returned in the
  // StepOutput.
  const std::vector<pvrhost::Notification> fresh(queued.begin() + static_cast<long>(before),
                                                 queued.end());
  for (const pvrhost::Notification& n : fresh)
  {
    notifications.push_back(JsonObject().Number("type", n.type).Text("text", n.text).Str());
    human += "  notification " + std::to_string(n.type) + " (" + NotificationKind(n.type) +
             "): " + JsonString(n.text) + "\n";
  }
  json.Raw("notifications", JsonArray(notifications));
  return {json.Str(), human, outcome.createStatus, fresh};
}

namespace
{

// Takes a decimal number that fills the text to its end: "12x" fails because strtoll stops at the
// x. A leading sign or leading spaces pass, as strtoll skips them. out may be overwritten even
// when the result is false.
bool ParseInt(const std::string& text, long long& out)
{
  if (text.empty())
    return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would make a
  // good number fail.
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// Empty pieces are kept: "5::now" gives "5", "" and "now", and an empty text gives one empty
// piece. The number of parts is thus the number of separators plus one.
std::vector<std::string> Split(const std::string& text, char separator)
{
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
  {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Sets rest only on a match, which lets ParseAction try one prefix after another with the same
// variable.
bool StartsWith(const std::string& text, const std::string& prefix, std::string& rest)
{
  if (text.compare(0, prefix.size(), prefix) != 0)
    return false;
  rest = text.substr(prefix.size());
  return true;
}

Action ParseGuide(const std::string& stepText, std::string& error)
{
  const std::vector<std::string> parts = Split(stepText, ':');
  int channel = 0;
  long long probe = 0;
  // The times are parsed here just to refuse bad ones early, with 0 standing for now. The results
  // are dropped and the texts passed on, so that "now+2h" counts from the moment the step runs.
  if (parts.size() != 3 || !ParseChannel(parts[0], channel) || !ParseTime(parts[1], 0, probe) ||
      !ParseTime(parts[2], 0, probe))
  {
    error = "guide takes CHANNEL:START:END";
    return nullptr;
  }
  return GuideAction(channel, parts[1], parts[2]);
}

Action ParseSetSetting(const std::string& stepText, std::string& error)
{
  // The first equals sign divides name from value, so "a=b=c" sets a to "b=c". An empty value is
  // accepted, an empty name is not.
  const size_t equals = stepText.find('=');
  if (equals == std::string::npos || equals == 0)
  {
    error = "set-setting takes NAME=VALUE";
    return nullptr;
  }
  return SetSettingAction(stepText.substr(0, equals), stepText.substr(equals + 1));
}

// Looks for the whole text among the plain steps, then tries the prefixes that take an argument.
// It gets no host, so parsing runs nothing. A null action comes with error set.
Action ParseAction(const std::string& text, std::string& error)
{
  static const std::map<std::string, std::function<Action()>> plain = {
      {"create", CreateAction},
      {"status", StatusAction},
      {"destroy", DestroyAction},
      {"info", InfoAction},
      {"channels-amount", ChannelsAmountAction},
      {"groups-amount", GroupsAmountAction},
      {"channels:tv", [] { return ChannelsAction(false); }},
      {"channels:radio", [] { return ChannelsAction(true); }},
      {"groups:tv", [] { return GroupsAction(false); }},
      {"groups:radio", [] { return GroupsAction(true); }},
      {"has-settings", HasSettingsAction},
      {"get-settings", GetSettingsAction},
  };
  const auto found = plain.find(text);
  if (found != plain.end())
    return found->second();
  std::string rest;
  int channel = 0;
  if (StartsWith(text, "members:", rest))
    return MembersAction(rest);
  if (StartsWith(text, "guide:", rest))
    return ParseGuide(rest, error);
  if (StartsWith(text, "set-setting:", rest))
    return ParseSetSetting(rest, error);
  if (StartsWith(text, "stream:", rest))
  {
    if (ParseChannel(rest, channel))
      return StreamAction(channel);
    error = "stream takes CHANNEL";
    return nullptr;
  }
  if (StartsWith(text, "call:", rest))
  {
    // The pointer leads into the static table behind FixedCalls, so it stays valid after parsing.
    if (const pvrhost::FixedCall* call = pvrhost::FindFixedCall(rest))
      return FixedCallAction(*call);
    error = "no operation with a fixed answer is called " + rest + "; call: takes one of " +
            pvrhost::FixedCallNames();
    return nullptr;
  }
  error = "unknown step " + WithoutValue(text);
  return nullptr;
}
} // namespace

Step::Step(std::string text) : m_text(std::move(text)) {}

std::unique_ptr<Step> ParseStep(const std::string& text, std::string& error)
{
  Action action = ParseAction(text, error);
  if (!action)
    return nullptr;
  // The password's value is handed to the add-on and never kept for display.
  std::string rest;
  const bool password = StartsWith(text, "set-setting:password=", rest);
  return std::make_unique<ActionStep>(password ? "set-setting:password=***" : text,
                                      std::move(action));
}

bool IsStepName(const std::string& text)
{
  // Parses in full, so "stream:5" is a step name and "stream:x" is not. "session" is named
  // separately because ParseAction does not know it.
  std::string error;
  return text == "session" || ParseAction(text, error) != nullptr;
}

bool ParseChannel(const std::string& text, int& out)
{
  long long value = 0;
  // The range joins those of a signed and an unsigned 32-bit id. 3000000000 becomes -1294967296,
  // and both 4294967295 and -1 become -1.
  if (!ParseInt(text, value) || value < -2147483648LL || value > 4294967295LL)
    return false;
  // Ids above INT_MAX wrap as the host's unsigned unique id does.
  out = static_cast<int>(static_cast<unsigned>(value));
  return true;
}

bool ParseTime(const std::string& text, long long now, long long& out)
{
  std::string rest;
  if (!StartsWith(text, "now", rest))
    return ParseInt(text, out);
  if (rest.empty())
  {
    out = now;
    return true;
  }
  static const std::map<char, long long> units = {{'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86400}};
  const auto unit = units.find(rest.back());
  long long amount = 0;
  // For "now-90m" the sign is '-', the unit 'm' and the middle "90", giving now - 5400. The order
  // matters: a lone "+" fails the unit test before size() - 2 could wrap. The amount < 0 test
  // refuses a second sign, as in "now+-5m".
  if ((rest[0] != '+' && rest[0] != '-') || unit == units.end() ||
      !ParseInt(rest.substr(1, rest.size() - 2), amount) || amount < 0)
    return false;
  // An offset past what a time_t holds (32 bits on ARM) is refused, never wrapped.
  const long long lowest =
      std::max<long long>(std::numeric_limits<std::time_t>::min(), LLONG_MIN / 2);
  const long long highest =
      std::min<long long>(std::numeric_limits<std::time_t>::max(), LLONG_MAX / 2);
  // Dividing the span by the unit tests the amount without forming a product that might overflow.
  // The halved limits above keep highest - lowest within a long long.
  if (now < lowest || now > highest || amount > (highest - lowest) / unit->second)
    return false;
  out = now + (rest[0] == '+' ? 1 : -1) * amount * unit->second;
  return out >= lowest && out <= highest;
}
} // namespace pvrhost_cli
