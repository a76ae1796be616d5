// Deep copies of the add-on's records, with the check that every unfilled member is zero.
#include "records.h"

#include <cstring>

namespace pvrhost
{
namespace
{
// Reads a fixed-size text field up to its first NUL, never past the field's end.
template <size_t N> std::string FieldText(const char (&field)[N], bool& fillsField)
{
  const void* nul = std::memchr(field, '\0', N);
  const size_t length = nul != nullptr ? static_cast<const char*>(nul) - field : N;
  if (nul == nullptr)
    fillsField = true;
  return std::string(field, length);
}

// The first byte is zero and every byte equals the next: memcmp does this a word at a time,
// which keeps the host's check from costing more than the add-on's own work.
template <size_t N> bool AllZero(const char (&field)[N], size_t from = 0)
{
  if (from >= N)
    return true;
  return field[from] == '\0' && std::memcmp(field + from, field + from + 1, N - from - 1) == 0;
}

// True when every byte after the text's first NUL is zero too.
template <size_t N> bool ZeroAfterText(const char (&field)[N])
{
  const void* nul = std::memchr(field, '\0', N);
  return nul == nullptr || AllZero(field, static_cast<const char*>(nul) - field);
}

// A bool member is read as its byte: an add-on that leaves garbage in it must not make the
// host's own read undefined.
bool ByteOf(const bool& member)
{
  unsigned char byte = 0;
  std::memcpy(&byte, &member, 1);
  return byte != 0;
}
} // namespace

ChannelRecord CopyChannel(const PVR_CHANNEL& channel)
{
  ChannelRecord record;
  record.uniqueId = channel.iUniqueId;
  record.isRadio = ByteOf(channel.bIsRadio);
  record.channelNumber = channel.iChannelNumber;
  record.channelName = FieldText(channel.strChannelName, record.textFillsField);
  record.inputFormat = FieldText(channel.strInputFormat, record.textFillsField);
  record.streamUrl = FieldText(channel.strStreamURL, record.textFillsField);
  record.encryptionSystem = channel.iEncryptionSystem;
  record.iconPath = FieldText(channel.strIconPath, record.textFillsField);
  record.isHidden = ByteOf(channel.bIsHidden);
  record.otherMembersZero =
      channel.iChannelNumber == 0 && AllZero(channel.strInputFormat) &&
      channel.iEncryptionSystem == 0 && !record.isHidden && ZeroAfterText(channel.strChannelName) &&
      ZeroAfterText(channel.strStreamURL) && ZeroAfterText(channel.strIconPath);
  return record;
}

GroupRecord CopyGroup(const PVR_CHANNEL_GROUP& group)
{
  GroupRecord record;
  record.groupName = FieldText(group.strGroupName, record.textFillsField);
  record.isRadio = ByteOf(group.bIsRadio);
  record.otherMembersZero = ZeroAfterText(group.strGroupName);
  return record;
}

MemberRecord CopyMember(const PVR_CHANNEL_GROUP_MEMBER& member)
{
  MemberRecord record;
  record.groupName = FieldText(member.strGroupName, record.textFillsField);
  record.channelUniqueId = member.iChannelUniqueId;
  record.channelNumber = member.iChannelNumber;
  record.otherMembersZero = member.iChannelNumber == 0 && ZeroAfterText(member.strGroupName);
  return record;
}

EpgRecord CopyEpg(const EPG_TAG& tag)
{
  EpgRecord record;
  record.broadcastId = tag.iUniqueBroadcastId;
  record.titleIsNull = tag.strTitle == nullptr;
  if (tag.strTitle != nullptr)
    record.title = tag.strTitle;
  record.channelNumber = tag.iChannelNumber;
  record.startTime = static_cast<long long>(tag.startTime);
  record.endTime = static_cast<long long>(tag.endTime);
  record.otherMembersZero =
      tag.strPlotOutline == nullptr && tag.strPlot == nullptr && tag.strIconPath == nullptr &&
      tag.iGenreType == 0 && tag.iGenreSubType == 0 && tag.strGenreDescription == nullptr &&
      tag.firstAired == 0 && tag.iParentalRating == 0 && tag.iStarRating == 0 &&
      !ByteOf(tag.bNotify) && tag.iSeriesNumber == 0 && tag.iEpisodeNumber == 0 &&
      tag.iEpisodePartNumber == 0 && tag.strEpisodeName == nullptr;
  return record;
}
} // namespace pvrhost
