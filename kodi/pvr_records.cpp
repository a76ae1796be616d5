// The PVR instance's records: channels, groups, members and the guide, one result each.
#include "pvr_instance.h"

#include "TavroTV.h"
#include "catalogue_views.h"
#include "field_cut.h"
#include "tavro_answers.h"

namespace tavro_kodi
{
namespace
{
using tavro_frontend::FieldCut;

// The size of Kodi's fields for channel and group names, their terminating zero included.
constexpr size_t kNameField = PVR_ADDON_NAME_STRING_LENGTH;

// Kodi's guide database matches a programme by its id from one request to the next, and takes 0
// for "no id". A programme keeps its start, so the start is its id.
unsigned int BroadcastId(const TavroEpgEntry& entry)
{
  const unsigned int id = static_cast<unsigned int>(entry.StartTime);
  return id != 0 ? id : 1;
}
} // namespace

// A catalogue not fetched yet is an error to Kodi, which then keeps the channels it stored; the
// connection's thread fetches it again in the background. No call of Kodi's waits for its
// transfer: Kodi quits only once its calls have returned.
template <typename Read> PVR_ERROR PvrInstance::WithCatalogue(Read read) noexcept
{
  return WithClient<Needs::Catalogue>(
      [&](TavroTV& client)
      {
        const ChannelList& channels = client.CachedChannelList().value;
        return channels.empty() ? PVR_ERROR_SERVER_ERROR : read(channels);
      });
}

PVR_ERROR PvrInstance::GetChannelsAmount(int& amount)
{
  return WithCatalogue(
      [&](const ChannelList& channels)
      {
        amount = static_cast<int>(ChannelsOf(channels, false).size() +
                                  ChannelsOf(channels, true).size());
        return PVR_ERROR_NO_ERROR;
      });
}

// Each load is told in Kodi's debug log, which counts them: a load that Kodi need not make costs a
// media box seconds with a large catalogue.
PVR_ERROR PvrInstance::GetChannels(bool radio, kodi::addon::PVRChannelsResultSet& results)
{
  size_t handed = 0;
  const PVR_ERROR error = WithCatalogue(
      [&](const ChannelList& channels)
      {
        m_readAhead.SetCatalogue(channels); // the order of Kodi's first guide pass
        for (const ChannelView& view : ChannelsOf(channels, radio))
        {
          ++handed;
          const TavroChannel& channel = channels[view.position];
          kodi::addon::PVRChannel record;
          record.SetUniqueId(static_cast<unsigned int>(channel.Id));
          record.SetIsRadio(channel.IsRadio);
          record.SetChannelNumber(view.number);
          record.SetChannelName(std::string(FieldCut(channel.Name, kNameField)));
          record.SetIconPath(tavro::IconAddress(channel.IconPath));
          results.Add(record);
        }
        return PVR_ERROR_NO_ERROR;
      });
  Log(ADDON_LOG_DEBUG,
      Printed("Kodi loads the %s channels: %zu handed over", radio ? "radio" : "TV", handed));
  return error;
}

// A group stands in each list that holds one of its channels: Kodi shows radio channels only in
// radio groups.
PVR_ERROR PvrInstance::GetChannelGroupsAmount(int& amount)
{
  return WithCatalogue(
      [&](const ChannelList& channels)
      {
        amount = 0;
        for (const GroupView& group : GroupsOf(channels))
          amount += int(group.hasTv) + int(group.hasRadio);
        return PVR_ERROR_NO_ERROR;
      });
}

PVR_ERROR PvrInstance::GetChannelGroups(bool radio, kodi::addon::PVRChannelGroupsResultSet& results)
{
  return WithCatalogue(
      [&](const ChannelList& channels)
      {
        for (const GroupView& group : GroupsOf(channels))
          if (radio ? group.hasRadio : group.hasTv)
          {
            kodi::addon::PVRChannelGroup record;
            record.SetGroupName(std::string(FieldCut(group.name, kNameField)));
            record.SetIsRadio(radio);
            results.Add(record);
          }
        return PVR_ERROR_NO_ERROR;
      });
}

// A mixed group is in both lists; each list's group holds the channels of its own kind. Kodi asks
// by the name as it stored it, which for a long name is the cut handed over.
PVR_ERROR PvrInstance::GetChannelGroupMembers(const kodi::addon::PVRChannelGroup& group,
                                              kodi::addon::PVRChannelGroupMembersResultSet& results)
{
  return WithCatalogue(
      [&](const ChannelList& channels)
      {
        const std::string name = group.GetGroupName();
        for (const MemberView& member : MembersOf(channels, name, group.GetIsRadio(), kNameField))
        {
          kodi::addon::PVRChannelGroupMember record;
          record.SetGroupName(name);
          record.SetChannelUniqueId(static_cast<unsigned int>(member.id));
          record.SetChannelNumber(member.number);
          results.Add(record);
        }
        return PVR_ERROR_NO_ERROR;
      });
}

// A window that lacks any date's programmes is an error, so that Kodi keeps the guide it has; an
// empty guide that the service gave is an answer. A channel whose guide could not be asked while
// the service was out or not signed in, or whose answer could not connect or broke off, is asked
// again at the connection's next sign of a service that answers (a sign-in, the service back, its
// channels back).
PVR_ERROR PvrInstance::GetEPGForChannel(int channelUid, time_t start, time_t end,
                                        kodi::addon::PVREPGTagsResultSet& results)
{
  tavro::Failure failure = tavro::Failure::Unreachable; // no client: not asked
  const PVR_ERROR error = WithClient(
      [&](TavroTV& client)
      {
        const tavro::Outcome<EpgEntryList> guide =
            m_readAhead.Guide(client, channelUid, static_cast<long>(start), static_cast<long>(end));
        failure = guide.failure;
        LogChange(m_guideAnswers, failure);
        m_connection.Note(failure);
        if (failure != tavro::Failure::None)
          return PVR_ERROR_SERVER_ERROR;
        for (const TavroEpgEntry& entry : guide.value)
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
  if (failure == tavro::Failure::Unreachable || failure == tavro::Failure::BrokeOff)
    AskGuideAgainLater(channelUid);
  return error;
}

void PvrInstance::AskGuideAgainLater(int channelUid)
{
  const std::lock_guard<std::mutex> lock(m_guidesMutex);
  m_guidesAgain.insert(channelUid);
}
} // namespace tavro_kodi
