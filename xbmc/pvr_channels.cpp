// Channels and groups for the host, read from the service client's cached catalogue.
#include <cstdio>
#include <cstring>

#include "TavroTV.h"
#include "addon.h"
#include "group_members.h"
#include "host_text.h"
#include "tavro_answers.h"
#include "xbmc_pvr_dll.h"

namespace
{
// Each record is zeroed and filled for its entry alone, in local storage, and handed over; the
// host copies it before the transfer returns.
PVR_ERROR TransferChannels(ADDON_HANDLE handle, bool radio)
{
  PVR_CHANNEL record;
  for (const TavroChannel& channel : g_tavroTV->GetChannelList().value)
  {
    if (channel.IsRadio != radio)
      continue;
    memset(&record, 0, sizeof(record));
    record.iUniqueId = static_cast<unsigned int>(channel.Id);
    record.bIsRadio = channel.IsRadio;
    CopyToField(record.strChannelName, channel.Name);
    std::snprintf(record.strStreamURL, sizeof(record.strStreamURL), "pvr://stream/%d", channel.Id);
    CopyToField(record.strIconPath, tavro::IconAddress(channel.IconPath));
    g_pvr->TransferChannelEntry(handle, &record);
  }
  return PVR_ERROR_NO_ERROR;
}

PVR_ERROR TransferGroups(ADDON_HANDLE handle)
{
  PVR_CHANNEL_GROUP record;
  for (const std::string& name : g_tavroTV->GetGroupList().value)
  {
    memset(&record, 0, sizeof(record));
    CopyToField(record.strGroupName, name);
    record.bIsRadio = false; // every group is a TV group
    g_pvr->TransferChannelGroup(handle, &record);
  }
  return PVR_ERROR_NO_ERROR;
}

void TransferMember(ADDON_HANDLE handle, std::string_view groupName, int channelId)
{
  PVR_CHANNEL_GROUP_MEMBER record;
  memset(&record, 0, sizeof(record));
  CopyToField(record.strGroupName, groupName);
  record.iChannelUniqueId = static_cast<unsigned int>(channelId);
  g_pvr->TransferChannelGroupMember(handle, &record);
}

// The host asks by the group name as it was handed over, which for a long name is its cut.
PVR_ERROR TransferMembers(ADDON_HANDLE handle, const PVR_CHANNEL_GROUP& group)
{
  const std::string_view asked = FieldText(group.strGroupName);
  const ChannelList& channels = g_tavroTV->GetChannelList().value;
  for (const size_t position :
       tavro_frontend::MembersByCutName(channels, asked, sizeof(group.strGroupName)))
    TransferMember(handle, asked, channels[position].Id);
  return PVR_ERROR_NO_ERROR;
}
} // namespace

extern "C"
{
  int GetChannelsAmount(void)
  {
    return Guarded(
        0, []
        { return IsCreated() ? static_cast<int>(g_tavroTV->GetChannelList().value.size()) : 0; });
  }

  PVR_ERROR GetChannels(ADDON_HANDLE handle, bool bRadio)
  {
    return GuardedTransfer(
        [&] { return IsCreated() ? TransferChannels(handle, bRadio) : PVR_ERROR_NO_ERROR; });
  }

  int GetChannelGroupsAmount(void)
  {
    return Guarded(
        0,
        [] { return IsCreated() ? static_cast<int>(g_tavroTV->GetGroupList().value.size()) : 0; });
  }

  PVR_ERROR GetChannelGroups(ADDON_HANDLE handle, bool bRadio)
  {
    return GuardedTransfer(
        [&] { return IsCreated() && !bRadio ? TransferGroups(handle) : PVR_ERROR_NO_ERROR; });
  }

  PVR_ERROR GetChannelGroupMembers(ADDON_HANDLE handle, const PVR_CHANNEL_GROUP& group)
  {
    return GuardedTransfer(
        [&] { return IsCreated() ? TransferMembers(handle, group) : PVR_ERROR_NO_ERROR; });
  }
}
