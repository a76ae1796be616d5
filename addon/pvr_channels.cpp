// Channels and groups for the host, read from the service client's cached catalogue.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "TavroTV.h"
#include "addon.h"
#include "build_config.h"
#include "host_text.h"
#include "xbmc_pvr_dll.h"

namespace
{
// One channel record serves every channel of a request. It is zeroed once, and each text field
// is cleared only as far as the previous channel's text reached, so every record handed over is
// byte for byte a zeroed record filled anew, without clearing 3 KiB per channel. The stream and
// icon addresses begin alike for every channel, so their beginnings are written once; what
// follows is cut as the whole address would be, as long as at least three bytes of the field
// remain after the beginning (a cut looks back at most three bytes).
constexpr std::string_view kStreamPrefix = "pvr://stream/";
constexpr std::string_view kSiteAddress = TAVRO_SITE_URL;
static_assert(kStreamPrefix.size() + 4 <= sizeof(PVR_CHANNEL::strStreamURL) &&
                  kSiteAddress.size() + 4 <= sizeof(PVR_CHANNEL::strIconPath),
              "the addresses' beginnings leave room to cut what follows");

class ChannelRecordFiller
{
public:
  ChannelRecordFiller();
  const PVR_CHANNEL& Fill(const TavroChannel& channel);

private:
  PVR_CHANNEL m_record;
  size_t m_nameUsed = 0, m_idUsed = 0, m_iconPathUsed = 0;
};

ChannelRecordFiller::ChannelRecordFiller()
{
  memset(&m_record, 0, sizeof(m_record));
  memcpy(m_record.strStreamURL, kStreamPrefix.data(), kStreamPrefix.size());
  memcpy(m_record.strIconPath, kSiteAddress.data(), kSiteAddress.size());
}

const PVR_CHANNEL& ChannelRecordFiller::Fill(const TavroChannel& channel)
{
  m_record.iUniqueId = static_cast<unsigned int>(channel.Id);
  m_record.bIsRadio = channel.IsRadio;
  RewriteField(m_record.strChannelName, sizeof(m_record.strChannelName), m_nameUsed, channel.Name);
  char id[16];
  const char* const idEnd = std::to_chars(id, id + sizeof(id), channel.Id).ptr;
  RewriteField(m_record.strStreamURL + kStreamPrefix.size(),
               sizeof(m_record.strStreamURL) - kStreamPrefix.size(), m_idUsed,
               std::string_view(id, static_cast<size_t>(idEnd - id)));
  RewriteField(m_record.strIconPath + kSiteAddress.size(),
               sizeof(m_record.strIconPath) - kSiteAddress.size(), m_iconPathUsed,
               channel.IconPath);
  return m_record;
}

PVR_ERROR TransferChannels(ADDON_HANDLE handle, bool radio)
{
  ChannelRecordFiller record;
  for (const TavroChannel& channel : g_tavroTV->GetChannelList())
    if (channel.IsRadio == radio)
      g_pvr->TransferChannelEntry(handle, &record.Fill(channel));
  return PVR_ERROR_NO_ERROR;
}

PVR_ERROR TransferGroups(ADDON_HANDLE handle)
{
  PVR_CHANNEL_GROUP record;
  memset(&record, 0, sizeof(record));
  record.bIsRadio = false; // every group is a TV group
  size_t nameUsed = 0;
  for (const std::string& name : g_tavroTV->GetGroupList())
  {
    RewriteField(record.strGroupName, nameUsed, name);
    g_pvr->TransferChannelGroup(handle, &record);
  }
  return PVR_ERROR_NO_ERROR;
}

// The channels of every group whose name, cut to the field as it was handed over, is the name
// that the host asks for, in list order. Long names that begin alike share one cut.
std::vector<std::uint32_t> MembersByCutName(const ChannelList& channels, std::string_view asked,
                                            size_t fieldSize)
{
  std::vector<std::uint32_t> positions;
  for (size_t group = 0; group < channels.GroupCount(); ++group)
    if (FieldCut(channels.GroupName(group), fieldSize) == asked)
    {
      const ChannelList::Positions members = channels.MemberPositionsOf(group);
      positions.insert(positions.end(), members.begin(), members.end());
    }
  std::sort(positions.begin(), positions.end());
  return positions;
}

// The member record outlives a request, one per thread, zeroed at the thread's start: a request
// then clears only what the previous group's name left beyond its own, where a fresh record
// would cost a kilobyte of zeroing each. Every member record of a request names the same group,
// so only the channel id changes from one to the next.
struct MemberRecordFiller
{
  PVR_CHANNEL_GROUP_MEMBER record;
  size_t nameUsed;
};
thread_local MemberRecordFiller t_member = {};

template <typename Positions>
void TransferPositions(ADDON_HANDLE handle, std::string_view groupName, const ChannelList& channels,
                       const Positions& positions)
{
  MemberRecordFiller& filler = t_member;
  RewriteField(filler.record.strGroupName, filler.nameUsed, groupName);
  for (std::uint32_t position : positions)
  {
    filler.record.iChannelUniqueId = static_cast<unsigned int>(channels.IdAt(position));
    g_pvr->TransferChannelGroupMember(handle, &filler.record);
  }
}

// The host asks by the group name as it was handed over, which for a long name is its cut.
PVR_ERROR TransferMembers(ADDON_HANDLE handle, const PVR_CHANNEL_GROUP& group)
{
  const std::string_view groupName = FieldText(group.strGroupName);
  const ChannelList& channels = g_tavroTV->GetChannelList();
  constexpr size_t kField = sizeof(group.strGroupName);
  if (MayBeCut(groupName.size(), kField))
    TransferPositions(handle, groupName, channels, MembersByCutName(channels, groupName, kField));
  else
    TransferPositions(handle, groupName, channels, g_tavroTV->GroupMemberPositions(groupName));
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
