// pvr-host's steps: parsing each one as written and running it against the host.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host.h"
#include "step_actions.h"

namespace pvrhost_cli
{
// One step's output: a JSON object with "step", "result", the records for a record step, and
// the notifications queued while it ran.
struct StepOutput
{
  std::string json;
  std::string human;
  std::optional<int> createStatus;                  // for a create step: ADDON_Create's status
  std::vector<pvrhost::Notification> notifications; // queued while it ran
};

class Step
{
public:
  virtual ~Step() = default;
  // The step as written, a password's value left out.
  const std::string& Text() const { return m_text; }
  virtual StepOutput Run(pvrhost::Host& host) = 0;

protected:
  explicit Step(std::string text);

private:
  std::string m_text;
};

// Runs an action as the step written as text and reports it in the step format.
StepOutput RunAction(const std::string& text, const Action& action, pvrhost::Host& host);

// The step for this text, or null with a one-line message.
std::unique_ptr<Step> ParseStep(const std::string& text, std::string& error);
// True for the text of a step, the session included.
bool IsStepName(const std::string& text);

// A channel id as the steps take it: ids above INT_MAX wrap as the host's unsigned unique id does.
bool ParseChannel(const std::string& text, int& out);

// A time as the guide step takes it: Unix seconds, or now with an offset in s, m, h or d.
bool ParseTime(const std::string& text, long long now, long long& out);
} // namespace pvrhost_cli
