// What a session collected from the add-on, for its report and its guide pictures.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host.h"

namespace pvrhost_cli
{
struct SessionGroup
{
  pvrhost::GroupRecord group;
  std::vector<pvrhost::MemberRecord> members;
};

struct GuideRow
{
  pvrhost::ChannelRecord channel;
  std::vector<pvrhost::EpgRecord> programmes;
};

struct SessionData
{
  int createStatus = -1;
  std::vector<pvrhost::Notification> notifications;
  std::string backendName, backendVersion, pvrApiVersion;
  std::vector<pvrhost::ChannelRecord> tvChannels, radioChannels;
  std::vector<SessionGroup> groups; // TV groups, then radio groups
  long long now = 0, guideStart = 0, guideEnd = 0;
  std::vector<GuideRow> guide; // one row per channel id, TV channels first
  int tunedChannel = 0;
  bool tuned = false;
  std::optional<std::string> streamAddress;

  // The channel with this unique id, or null.
  const pvrhost::ChannelRecord* Channel(unsigned uniqueId) const;
  // Where the guide that the add-on gave ends: the latest end of a programme, up to guideEnd;
  // before guideEnd when the service holds no programmes that far ahead.
  long long GuideReach() const;
};
} // namespace pvrhost_cli

namespace pvrhost_cli
{
// Times as a person reads them, in the local time zone: "14:05", "Tue 5 Mar 14:05".
std::string ClockText(long long unixTime);
std::string DateTimeText(long long unixTime);
std::string DateText(long long unixTime); // "Tue 5 Mar"
// The local time zone's offset from UTC at that time, in seconds, and its name: "UTC",
// "CET (UTC+01:00)".
long long LocalOffset(long long unixTime);
std::string ZoneText(long long unixTime);
// The zone's name alone, or its offset when it has none: "CET", "UTC", "UTC-03:30".
std::string ZoneName(long long unixTime);
// The zones from one time to a later one: "UTC", "CET (UTC+01:00), then CEST (UTC+02:00)"; and
// by name alone, "CET/CEST".
std::string ZonesText(long long from, long long to);
std::string ZoneNames(long long from, long long to);
} // namespace pvrhost_cli
