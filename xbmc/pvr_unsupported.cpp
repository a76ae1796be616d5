// What the add-on does not offer: channel editing and scanning, recordings, timers, demuxing.
#include "xbmc_pvr_dll.h"

extern "C"
{
  PVR_ERROR DialogChannelScan(void)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR DeleteChannel(const PVR_CHANNEL& /*channel*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR RenameChannel(const PVR_CHANNEL& /*channel*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR MoveChannel(const PVR_CHANNEL& /*channel*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR DialogChannelSettings(const PVR_CHANNEL& /*channel*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR DialogAddChannel(const PVR_CHANNEL& /*channel*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }

  // Recordings and timers have different answers for their counts: -2 and -1.
  int GetRecordingsAmount(void)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR GetRecordings(ADDON_HANDLE /*handle*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR DeleteRecording(const PVR_RECORDING& /*recording*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR RenameRecording(const PVR_RECORDING& /*recording*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR SetRecordingPlayCount(const PVR_RECORDING& /*recording*/, int /*count*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR SetRecordingLastPlayedPosition(const PVR_RECORDING& /*recording*/,
                                           int /*lastplayedposition*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  int GetRecordingLastPlayedPosition(const PVR_RECORDING& /*recording*/)
  {
    return -1;
  }
  int GetTimersAmount(void)
  {
    return -1;
  }
  PVR_ERROR GetTimers(ADDON_HANDLE /*handle*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR AddTimer(const PVR_TIMER& /*timer*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR DeleteTimer(const PVR_TIMER& /*timer*/, bool /*bForceDelete*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  PVR_ERROR UpdateTimer(const PVR_TIMER& /*timer*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }

  bool OpenRecordedStream(const PVR_RECORDING& /*recording*/)
  {
    return false;
  }
  void CloseRecordedStream(void) {}
  int ReadRecordedStream(unsigned char* /*pBuffer*/, unsigned int /*iBufferSize*/)
  {
    return -1;
  }
  long long SeekRecordedStream(long long /*iPosition*/, int /*iWhence*/)
  {
    return -1;
  }
  long long PositionRecordedStream(void)
  {
    return -1;
  }
  long long LengthRecordedStream(void)
  {
    return -1;
  }

  void DemuxReset(void) {}
  void DemuxAbort(void) {}
  void DemuxFlush(void) {}
  DemuxPacket* DemuxRead(void)
  {
    return nullptr;
  }
}
