// The records as the media center keeps them: each one's members copied into an object of its
// own, with none of the test host's checks.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "host.h"

namespace bench
{
struct KeptChannel
{
  unsigned uniqueId = 0;
  bool isRadio = false;
  unsigned channelNumber = 0;
  std::string name, inputFormat, streamUrl, iconPath;
  unsigned encryptionSystem = 0;
  bool isHidden = false;
};

struct KeptGroup
{
  std::string name;
  bool isRadio = false;
};

// The media center adds a member to the group that the request names, by the channel's id.
struct KeptMember
{
  unsigned channelUniqueId = 0;
  unsigned channelNumber = 0;
};

struct KeptGuideEntry
{
  unsigned broadcastId = 0;
  std::string title, plotOutline, plot, iconPath, genreDescription, episodeName;
  unsigned channelNumber = 0;
  time_t start = 0, end = 0, firstAired = 0;
  int genreType = 0, genreSubType = 0, parentalRating = 0, starRating = 0;
  bool notify = false;
  int seriesNumber = 0, episodeNumber = 0, episodePartNumber = 0;
};

class MediaCenterCopies : public pvrhost::RecordKeeper
{
public:
  void KeepChannel(const pvrhost::PVR_CHANNEL& record) override;
  void KeepGroup(const pvrhost::PVR_CHANNEL_GROUP& record) override;
  void KeepMember(const pvrhost::PVR_CHANNEL_GROUP_MEMBER& record) override;
  void KeepEpg(const pvrhost::EPG_TAG& record) override;
  // Lets go of everything kept, as the media center does when it reloads its channels.
  void Clear();

  std::vector<KeptChannel> channels;
  std::vector<KeptGroup> groups;
  std::vector<KeptMember> members;
  std::vector<KeptGuideEntry> guide;
};
} // namespace bench
