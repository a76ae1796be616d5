// The programme guide for the host: one guide record per entry that the service client gives.
#include <cstring>

#include "TavroTV.h"
#include "addon.h"
#include "xbmc_pvr_dll.h"

namespace
{
PVR_ERROR TransferGuide(ADDON_HANDLE handle, const PVR_CHANNEL& channel, time_t start, time_t end)
{
  const int channelId = static_cast<int>(channel.iUniqueId);
  // The list owns the titles that the records point to, until this call returns.
  const EpgEntryList entries =
      g_tavroTV->GetEpg(channelId, static_cast<long>(start), static_cast<long>(end)).value;
  EPG_TAG tag;
  unsigned int position = 0;
  for (const TavroEpgEntry& entry : entries)
  {
    memset(&tag, 0, sizeof(tag));
    tag.iUniqueBroadcastId = channel.iUniqueId + position;
    tag.strTitle = entry.Title.c_str();
    tag.iChannelNumber = channel.iUniqueId;
    tag.startTime = entry.StartTime;
    tag.endTime = entry.EndTime;
    g_pvr->TransferEpgEntry(handle, &tag);
    ++position;
  }
  return PVR_ERROR_NO_ERROR;
}
} // namespace

extern "C"
{
  PVR_ERROR GetEPGForChannel(ADDON_HANDLE handle, const PVR_CHANNEL& channel, time_t iStart,
                             time_t iEnd)
  {
    return GuardedTransfer(
        [&] {
          return IsCreated() ? TransferGuide(handle, channel, iStart, iEnd) : PVR_ERROR_NO_ERROR;
        });
  }
}
