// The records as the media center keeps them: each one's members copied into an object of its
// own.
#include "media_center_copies.h"

#include <cstring>

namespace bench
{
namespace
{
// The media center reads a text field as a C string; here never past the field's end.
template <size_t N> std::string Text(const char (&field)[N])
{
  return std::string(field, strnlen(field, N));
}

std::string Text(const char* pointer)
{
  // A null pointer becomes an empty string, because building a std::string from null is undefined.
  return pointer != nullptr ? std::string(pointer) : std::string();
}
} // namespace

// Appends without looking for duplicates, so channels.size() counts the records handed over, which
// FirstFetch compares with the catalogue's TV channels.
void MediaCenterCopies::KeepChannel(const pvrhost::PVR_CHANNEL& record)
{
  // The entry is filled in place through this reference, which holds only until the vector next
  // grows.
  KeptChannel& channel = channels.emplace_back();
  channel.uniqueId = record.iUniqueId;
  channel.isRadio = record.bIsRadio;
  channel.channelNumber = record.iChannelNumber;
  channel.name = Text(record.strChannelName);
  channel.inputFormat = Text(record.strInputFormat);
  channel.streamUrl = Text(record.strStreamURL);
  channel.encryptionSystem = record.iEncryptionSystem;
  channel.iconPath = Text(record.strIconPath);
  channel.isHidden = record.bIsHidden;
}

void MediaCenterCopies::KeepGroup(const pvrhost::PVR_CHANNEL_GROUP& record)
{
  groups.push_back(KeptGroup{Text(record.strGroupName), record.bIsRadio});
}

void MediaCenterCopies::KeepMember(const pvrhost::PVR_CHANNEL_GROUP_MEMBER& record)
{
  // Both values are unsigned and set by position, so swapping them would still compile; the id
  // comes first, as KeptMember declares it.
  members.push_back(KeptMember{record.iChannelUniqueId, record.iChannelNumber});
}

// GuideWeek needs exactly one entry per programme: at 60 a day over 7 days, guide must hold 420,
// or the run is skipped with an error.
void MediaCenterCopies::KeepEpg(const pvrhost::EPG_TAG& record)
{
  KeptGuideEntry& entry = guide.emplace_back();
  entry.broadcastId = record.iUniqueBroadcastId;
  entry.title = Text(record.strTitle);
  entry.channelNumber = record.iChannelNumber;
  entry.start = record.startTime;
  entry.end = record.endTime;
  entry.plotOutline = Text(record.strPlotOutline);
  entry.plot = Text(record.strPlot);
  entry.iconPath = Text(record.strIconPath);
  entry.genreType = record.iGenreType;
  entry.genreSubType = record.iGenreSubType;
  entry.genreDescription = Text(record.strGenreDescription);
  entry.firstAired = record.firstAired;
  entry.parentalRating = record.iParentalRating;
  entry.starRating = record.iStarRating;
  entry.notify = record.bNotify;
  entry.seriesNumber = record.iSeriesNumber;
  entry.episodeNumber = record.iEpisodeNumber;
  entry.episodePartNumber = record.iEpisodePartNumber;
  entry.episodeName = Text(record.strEpisodeName);
}

// The entries and their strings are freed, but the vectors keep their capacity, so a later pass
// allocates its strings anew without regrowing the arrays. The benchmarks call this outside their
// timed spans.
void MediaCenterCopies::Clear()
{
  channels.clear();
  groups.clear();
  members.clear();
  guide.clear();
}
} // namespace bench
