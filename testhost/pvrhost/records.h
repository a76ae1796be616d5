// The host's own copies of the records that an add-on hands over, and how they are taken.
#pragma once

#include <string>

#include "xbmc_records.h"

namespace pvrhost
{
using namespace xbmc;

// Each record is a deep copy, taken during the transfer call. otherMembersZero is true when every
// member that the add-on leaves unfilled is zero or null and every text field is zero after its
// first NUL. textFillsField is true when a text field had no NUL at all (the whole field was
// taken).
struct ChannelRecord
{
  unsigned uniqueId = 0;
  bool isRadio = false;
  unsigned channelNumber = 0;
  std::string channelName, inputFormat, streamUrl, iconPath;
  unsigned encryptionSystem = 0;
  bool isHidden = false;
  bool otherMembersZero = false;
  bool textFillsField = false;
};

struct GroupRecord
{
  std::string groupName;
  bool isRadio = false;
  bool otherMembersZero = false;
  bool textFillsField = false;
};

struct MemberRecord
{
  std::string groupName;
  unsigned channelUniqueId = 0;
  unsigned channelNumber = 0;
  bool otherMembersZero = false;
  bool textFillsField = false;
};

struct EpgRecord
{
  unsigned broadcastId = 0;
  std::string title;
  bool titleIsNull = false;
  unsigned channelNumber = 0;
  long long startTime = 0, endTime = 0;
  bool otherMembersZero = false;
};

ChannelRecord CopyChannel(const xbmc::PVR_CHANNEL& channel);
GroupRecord CopyGroup(const xbmc::PVR_CHANNEL_GROUP& group);
MemberRecord CopyMember(const xbmc::PVR_CHANNEL_GROUP_MEMBER& member);
EpgRecord CopyEpg(const xbmc::EPG_TAG& tag);
} // namespace pvrhost
