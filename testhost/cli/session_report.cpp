// The session's report as a person reads it.
#include "session_report.h"

#include <algorithm>
#include <set>

#include "code_names.h"
#include "guide_grid.h"
#include "text_cells.h"

namespace pvrhost_cli
{
namespace
{
constexpr long long kGridMinutes = 180;

std::string Plural(size_t count, const std::string& one, const std::string& many)
{
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "3 hours", "90 minutes"
std::string Length(long long minutes)
{
  return minutes % 60 == 0 ? Plural(static_cast<size_t>(minutes / 60), "hour", "hours")
                           : Plural(static_cast<size_t>(minutes), "minute", "minutes");
}

std::string Heading(const SessionData& data)
{
  std::string text = "session with " + (data.backendName.empty() ? "the add-on" : data.backendName);
  if (!data.backendVersion.empty())
    text += " " + data.backendVersion;
  if (!data.pvrApiVersion.empty())
    text += " (PVR API " + data.pvrApiVersion + ")";
  text += "\nsign-in: ok\n";
  for (const pvrhost::Notification& n : data.notifications)
    text += "notification (" + NotificationKind(n.type) + "): " + CleanUtf8(n.text) + "\n";
  return text;
}

size_t DistinctChannels(const std::vector<pvrhost::ChannelRecord>& listings)
{
  std::set<unsigned> ids;
  for (const pvrhost::ChannelRecord& channel : listings)
    ids.insert(channel.uniqueId);
  return ids.size();
}

// The add-on lists a channel once per group that holds it, so listings and channels differ.
std::string Counts(const SessionData& data)
{
  size_t tvGroups = 0;
  for (const SessionGroup& group : data.groups)
    tvGroups += group.group.isRadio ? 0 : 1;
  return "channels: " + std::to_string(DistinctChannels(data.tvChannels)) + " TV, " +
         std::to_string(DistinctChannels(data.radioChannels)) + " radio\n" +
         "listings: " + std::to_string(data.tvChannels.size()) + " TV, " +
         std::to_string(data.radioChannels.size()) +
         " radio (a channel in two groups is listed twice)\n" +
         "groups: " + std::to_string(tvGroups) + " TV, " +
         std::to_string(data.groups.size() - tvGroups) + " radio\n";
}

// Each group on a line of its own, its channels wrapped below it.
std::string ChannelsByGroup(const SessionData& data, int lineCells)
{
  std::string text = "\nchannels by group:\n";
  for (const SessionGroup& group : data.groups)
  {
    text += "  " + CleanUtf8(group.group.groupName) + (group.group.isRadio ? " (radio, " : " (") +
            Plural(group.members.size(), "channel", "channels") + ")\n";
    std::string line = "   ";
    int cells = 3;
    for (const pvrhost::MemberRecord& member : group.members)
    {
      const pvrhost::ChannelRecord* channel = data.Channel(member.channelUniqueId);
      const std::string entry = " " + std::to_string(member.channelUniqueId) + " " +
                                CleanUtf8(channel != nullptr ? channel->channelName : "?") + ",";
      const int width = CellWidth(entry);
      if (cells + width > lineCells && cells > 3)
      {
        text += line + "\n";
        line = "   ";
        cells = 3;
      }
      line += entry;
      cells += width;
    }
    if (!group.members.empty())
      line.pop_back();
    text += line + "\n";
  }
  return text;
}

std::string GuideSummary(const SessionData& data, int cells)
{
  size_t programmes = 0;
  size_t empty = 0;
  for (const GuideRow& row : data.guide)
  {
    programmes += row.programmes.size();
    empty += row.programmes.empty() ? 1 : 0;
  }
  // A span longer than the service's guide names where the programmes end, and the end asked.
  const long long reach = programmes > 0 ? data.GuideReach() : data.guideEnd;
  std::string text = "\nguide: " + Plural(programmes, "programme", "programmes") + " on " +
                     Plural(data.guide.size(), "channel", "channels") + ", " +
                     DateTimeText(data.guideStart) + " to " + DateTimeText(reach);
  if (reach < data.guideEnd)
    text += " (asked to " + DateTimeText(data.guideEnd) + ": the service has no later programmes)";
  if (empty > 0)
    text += " (" + Plural(empty, "channel", "channels") + " without programmes)";
  text += "; times in " + ZonesText(data.guideStart, data.guideEnd);
  // The guide starts with what is on now, so the grid starts at the cell that holds now: an
  // earlier edge would show a gap where the programme that ended before now would be.
  // The grid shows the first three hours, or the whole span when it is shorter.
  const long long minutes = std::max(1LL, std::min(kGridMinutes, (data.guideEnd - data.now) / 60));
  GridShape shape = FitGrid(static_cast<int>(minutes), cells, WidestLabel(data));
  shape.from = data.now - data.now % (shape.minutesPerCell * 60);
  return text + "\n\nguide of the next " + Length(minutes) + " (now " + ClockText(data.now) +
         "):\n" + GuideGrid(data, shape);
}

std::string Stream(const SessionData& data)
{
  if (!data.tuned)
    return "\nstream: no TV channel to tune\n";
  const pvrhost::ChannelRecord* channel = data.Channel(static_cast<unsigned>(data.tunedChannel));
  std::string text =
      "\nstream of channel " + std::to_string(static_cast<unsigned>(data.tunedChannel));
  if (channel != nullptr)
    text += " " + CleanUtf8(channel->channelName);
  return text + ": " + (data.streamAddress ? CleanUtf8(*data.streamAddress) : "none") + "\n";
}
} // namespace

std::string SessionReport(const SessionData& data, int cells)
{
  return Heading(data) + Counts(data) + ChannelsByGroup(data, cells) + GuideSummary(data, cells) +
         Stream(data) + "destroyed: the add-on signed out\n";
}
} // namespace pvrhost_cli
