// The PVR instance's records: channels, groups, members and the guide, one result each.
#include "pvr_instance.h"

#include "TavroTV.h"
#include "catalogue.h"
#include "tavro_answers.h"

namespace tavro_kodi
{
namespace
{
// Kodi's guide database matches a programme by its id from one request to the next, and takes 0
// for "no id". A programme keeps its start, so the start is its id.
unsigned int BroadcastId(const TavroEpgEntry& entry)
{
  const unsigned int id = static_cast<unsigned int>(entry.StartTime);
  return id != 0 ? id : 1;
}
} // namespace

PVR_ERROR PvrInstance::GetChannelsAmount(int& amount)
{
  return WithClient(
      [&](TavroTV& client)
      {
        amount = static_cast<int>(Noted(client.GetChannelList()).size());
        return PVR_ERROR_NO_ERROR;
      });
}

PVR_ERROR PvrInstance::GetChannels(bool radio, kodi::addon::PVRChannelsResultSet& results)
{
  return WithClient(
      [&](TavroTV& client)
      {
        for (const TavroChannel& channel : Noted(client.GetChannelList()))
        {
          if (channel.IsRadio != radio)
            continue;
          kodi::addon::PVRChannel record;
          record.SetUniqueId(static_cast<unsigned int>(channel.Id));
          record.SetIsRadio(channel.IsRadio);
          record.SetChannelName(channel.Name);
          record.SetIconPath(tavro::IconAddress(channel.IconPath));
          results.Add(record);
        }
        return PVR_ERROR_NO_ERROR;
      });
}

// A group stands in each list that holds one of its channels: Kodi shows radio channels only in
// radio groups.
PVR_ERROR PvrInstance::GetChannelGroupsAmount(int& amount)
{
  return WithClient(
      [&](TavroTV& client)
      {
        amount = 0;
        for (const GroupView& group : GroupsOf(Noted(client.GetChannelList())))
          amount += int(group.hasTv) + int(group.hasRadio);
        return PVR_ERROR_NO_ERROR;
      });
}

PVR_ERROR PvrInstance::GetChannelGroups(bool radio, kodi::addon::PVRChannelGroupsResultSet& results)
{
  return WithClient(
      [&](TavroTV& client)
      {
        for (const GroupView& group : GroupsOf(Noted(client.GetChannelList())))
          if (radio ? group.hasRadio : group.hasTv)
          {
            kodi::addon::PVRChannelGroup record;
            record.SetGroupName(group.name);
            record.SetIsRadio(radio);
            results.Add(record);
          }
        return PVR_ERROR_NO_ERROR;
      });
}

// A mixed group is in both lists; each list's group holds the channels of its own kind.
PVR_ERROR PvrInstance::GetChannelGroupMembers(const kodi::addon::PVRChannelGroup& group,
                                              kodi::addon::PVRChannelGroupMembersResultSet& results)
{
  return WithClient(
      [&](TavroTV& client)
      {
        const std::string name = group.GetGroupName();
        for (const MemberView& member :
             MembersOf(Noted(client.GetChannelList()), name, PVR_ADDON_NAME_STRING_LENGTH - 1))
          if (member.isRadio == group.GetIsRadio())
          {
            kodi::addon::PVRChannelGroupMember record;
            record.SetGroupName(name);
            record.SetChannelUniqueId(static_cast<unsigned int>(member.id));
            results.Add(record);
          }
        return PVR_ERROR_NO_ERROR;
      });
}

PVR_ERROR PvrInstance::GetEPGForChannel(int channelUid, time_t start, time_t end,
                                        kodi::addon::PVREPGTagsResultSet& results)
{
  return WithClient(
      [&](TavroTV& client)
      {
        for (const TavroEpgEntry& entry :
             Noted(client.GetEpg(channelUid, static_cast<long>(start), static_cast<long>(end))))
        {
          kodi::addon::PVREPGTag tag;
          tag.SetUniqueBroadcastId(BroadcastId(entry));
          tag.SetUniqueChannelId(static_cast<unsigned int>(channelUid));
          tag.SetTitle(entry.Title);
          tag.SetStartTime(entry.StartTime);
          tag.SetEndTime(entry.EndTime);
          results.Add(tag);
        }
        return PVR_ERROR_NO_ERROR;
      });
}
} // namespace tavro_kodi
