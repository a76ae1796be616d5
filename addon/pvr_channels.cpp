// Channels and groups for the host, read from the service client's cached catalogue.
#include <cstdio>
#include <cstring>

#include "TavroTV.h"
#include "addon.h"
#include "build_config.h"
#include "host_text.h"
#include "xbmc_pvr_dll.h"

namespace
{
void FillChannel(PVR_CHANNEL& record, const TavroChannel& channel)
{
  memset(&record, 0, sizeof(record));
  record.iUniqueId = static_cast<unsigned int>(channel.Id);
  record.bIsRadio = channel.IsRadio;
  CopyToField(record.strChannelName, channel.Name);
  snprintf(record.strStreamURL, sizeof(record.strStreamURL), "pvr://stream/%d", channel.Id);
  CopyToField(record.strIconPath, TAVRO_SITE_URL + channel.IconPath);
}

PVR_ERROR TransferChannels(ADDON_HANDLE handle, bool radio)
{
  PVR_CHANNEL record;
  for (const TavroChannel& channel : g_tavroTV->GetChannelList())
  {
    if (channel.IsRadio != radio)
      continue;
    FillChannel(record, channel);
    g_pvr->TransferChannelEntry(handle, &record);
  }
  return PVR_ERROR_NO_ERROR;
}

PVR_ERROR TransferGroups(ADDON_HANDLE handle)
{
  PVR_CHANNEL_GROUP record;
  for (const std::string& name : g_tavroTV->GetGroupList())
  {
    memset(&record, 0, sizeof(record));
    CopyToField(record.strGroupName, name);
    record.bIsRadio = false; // every group is a TV group
    g_pvr->TransferChannelGroup(handle, &record);
  }
  return PVR_ERROR_NO_ERROR;
}

PVR_ERROR TransferMembers(ADDON_HANDLE handle, const PVR_CHANNEL_GROUP& group)
{
  const std::string groupName = FieldText(group.strGroupName);
  const ChannelList& channels = g_tavroTV->GetChannelList();
  PVR_CHANNEL_GROUP_MEMBER record;
  for (size_t position : g_tavroTV->GetGroupMembers(groupName))
  {
    const TavroChannel& channel = channels[position];
    memset(&record, 0, sizeof(record));
    CopyToField(record.strGroupName, groupName);
    record.iChannelUniqueId = static_cast<unsigned int>(channel.Id);
    g_pvr->TransferChannelGroupMember(handle, &record);
  }
  return PVR_ERROR_NO_ERROR;
}
} // namespace

extern "C"
{
  int GetChannelsAmount(void)
  {
    return Guarded(
        0, [] { return IsCreated() ? static_cast<int>(g_tavroTV->GetChannelList().size()) : 0; });
  }

  PVR_ERROR GetChannels(ADDON_HANDLE handle, bool bRadio)
  {
    return GuardedTransfer(
        [&] { return IsCreated() ? TransferChannels(handle, bRadio) : PVR_ERROR_NO_ERROR; });
  }

  int GetChannelGroupsAmount(void)
  {
    return Guarded(
        0, [] { return IsCreated() ? static_cast<int>(g_tavroTV->GetGroupList().size()) : 0; });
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
