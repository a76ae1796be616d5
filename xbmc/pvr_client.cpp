// The PVR function table and the add-on's identity: fixed answers that depend on nothing.
#include "product_texts.h"
#include "xbmc_pvr_dll.h"

using tavro_frontend::kBackendName;

namespace
{
// A string literal lives as long as the library stays loaded, so GetBackendVersion can hand out
// this pointer without copying, and the receiver must not free it.
const char* const kBackendVersion = "0.1.0";
const char* const kConnectionString = "";
} // namespace

// The answer is a macro fixed when the add-on is compiled, so it tells which GUI interface the
// add-on was built against, not what the running host offers.
const char* GetGUIAPIVersion()
{
  return XBMC_GUI_API_VERSION;
}
const char* GetMininumGUIAPIVersion()
{
  return XBMC_GUI_MIN_API_VERSION;
}

extern "C"
{
  // The table is filled by position, so the order here has to follow the member order of
  // PVRClient. Two neighbours with the same signature, such as GetPVRAPIVersion and
  // GetMininumPVRAPIVersion, could be swapped without a compile error, and the host would then
  // call the wrong one. The assignment replaces the whole struct, and pClient must point to one.
  // Unsupported operations keep their slots too, since leaving one out would shift those after it.
  void get_addon(PVRClient* pClient)
  {
    *pClient = PVRClient{GetPVRAPIVersion,
                         GetMininumPVRAPIVersion,
                         GetAddonCapabilities,
                         GetStreamProperties,
                         GetBackendName,
                         GetBackendVersion,
                         GetConnectionString,
                         GetDriveSpace,
                         CallMenuHook,
                         GetEPGForChannel,
                         GetChannelGroupsAmount,
                         GetChannelGroups,
                         GetChannelGroupMembers,
                         DialogChannelScan,
                         GetChannelsAmount,
                         GetChannels,
                         DeleteChannel,
                         RenameChannel,
                         MoveChannel,
                         DialogChannelSettings,
                         DialogAddChannel,
                         GetRecordingsAmount,
                         GetRecordings,
                         DeleteRecording,
                         RenameRecording,
                         SetRecordingPlayCount,
                         SetRecordingLastPlayedPosition,
                         GetRecordingLastPlayedPosition,
                         GetTimersAmount,
                         GetTimers,
                         AddTimer,
                         DeleteTimer,
                         UpdateTimer,
                         OpenLiveStream,
                         CloseLiveStream,
                         ReadLiveStream,
                         SeekLiveStream,
                         PositionLiveStream,
                         LengthLiveStream,
                         GetCurrentClientChannel,
                         SwitchChannel,
                         SignalStatus,
                         GetLiveStreamURL,
                         OpenRecordedStream,
                         CloseRecordedStream,
                         ReadRecordedStream,
                         SeekRecordedStream,
                         PositionRecordedStream,
                         LengthRecordedStream,
                         DemuxReset,
                         DemuxAbort,
                         DemuxFlush,
                         DemuxRead,
                         GetChannelSwitchDelay,
                         CanPauseStream,
                         PauseStream,
                         CanSeekStream,
                         SeekTime,
                         SetSpeed};
  }

  const char* GetPVRAPIVersion(void)
  {
    return XBMC_PVR_API_VERSION;
  }
  const char* GetMininumPVRAPIVersion(void)
  {
    return XBMC_PVR_MIN_API_VERSION;
  }

  // The answers are constants and need no IsCreated check, so they are the same before and after
  // sign-in. Only the fields assigned here are written; any other keeps what the caller put there.
  PVR_ERROR GetAddonCapabilities(PVR_ADDON_CAPABILITIES* pCapabilities)
  {
    pCapabilities->bSupportsEPG = true;
    pCapabilities->bSupportsTV = true;
    // TV and radio come from one catalogue: GetChannels filters it by the bRadio argument.
    pCapabilities->bSupportsRadio = true;
    pCapabilities->bSupportsRecordings = false;
    pCapabilities->bSupportsTimers = false;
    // Groups hold for TV only; asked for radio groups, GetChannelGroups transfers none and still
    // reports no error.
    pCapabilities->bSupportsChannelGroups = true;
    pCapabilities->bSupportsChannelScan = false;
    // The host reads the stream itself from the address that GetLiveStreamURL hands out.
    pCapabilities->bHandlesInputStream = false;
    // The Demux entries stay in the function table even so.
    pCapabilities->bHandlesDemuxing = false;
    pCapabilities->bSupportsRecordingFolders = false;
    pCapabilities->bSupportsRecordingPlayCount = false;
    pCapabilities->bSupportsLastPlayedPosition = false;
    return PVR_ERROR_NO_ERROR;
  }

  const char* GetBackendName(void)
  {
    return kBackendName;
  }
  const char* GetBackendVersion(void)
  {
    return kBackendVersion;
  }
  const char* GetConnectionString(void)
  {
    return kConnectionString;
  }

  // Neither output is written, so a caller must check the result before reading them.
  PVR_ERROR GetDriveSpace(long long* /*iTotal*/, long long* /*iUsed*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }

  // The hook is ignored whatever it holds. Adding a menu entry means handling it here first.
  PVR_ERROR CallMenuHook(const PVR_MENUHOOK& /*menuhook*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
}
