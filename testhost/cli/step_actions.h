// What each pvr-host step does with the host, and what it reports.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixed_calls.h"
#include "host.h"

namespace pvrhost_cli
{
// A step's report before the common members are added. result and the extra values are JSON.
struct Outcome
{
  std::string result = "null";
  std::vector<std::pair<std::string, std::string>> extra;
  bool hasRecords = false;
  std::vector<std::string> records;
  // For the human report: what a bare result or extra value means ("ok", "permanent failure").
  std::string meaning;
  std::map<std::string, std::string> extraMeanings;
  // ADDON_Create's status, for the step that created the add-on.
  std::optional<int> createStatus;
};

using Action = std::function<Outcome(pvrhost::Host&)>;

// Each record as the record steps print it.
std::string ChannelJson(const pvrhost::ChannelRecord& r);
std::string GroupJson(const pvrhost::GroupRecord& r);
std::string MemberJson(const pvrhost::MemberRecord& r);
std::string EpgJson(const pvrhost::EpgRecord& r);

Action CreateAction();
Action StatusAction();
Action DestroyAction();
Action InfoAction();
Action HasSettingsAction();
Action GetSettingsAction();
Action SetSettingAction(const std::string& name, const std::string& value);
Action ChannelsAmountAction();
Action GroupsAmountAction();
Action ChannelsAction(bool radio);
Action GroupsAction(bool radio);
Action MembersAction(const std::string& group);
// START and END are resolved against the time at which the step runs.
Action GuideAction(int channel, const std::string& start, const std::string& end);
Action StreamAction(int channel);
Action FixedCallAction(const pvrhost::FixedCall& call);
} // namespace pvrhost_cli
