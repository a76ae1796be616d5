// The add-on's PVR operations: get_addon, the 59 operations of the function table and the two
// GUI-API version functions, which the host resolves by their C++ names.
#pragma once

#include "xbmc_addon_dll.h"
#include "xbmc_pvr_table.h"

ADDON_EXPORT const char* GetGUIAPIVersion();
ADDON_EXPORT const char* GetMininumGUIAPIVersion();

extern "C"
{
  ADDON_EXPORT void get_addon(PVRClient* pClient);

  ADDON_EXPORT const char* GetPVRAPIVersion(void);
  ADDON_EXPORT const char* GetMininumPVRAPIVersion(void);
  ADDON_EXPORT PVR_ERROR GetAddonCapabilities(PVR_ADDON_CAPABILITIES* pCapabilities);
  ADDON_EXPORT PVR_ERROR GetStreamProperties(PVR_STREAM_PROPERTIES* pProperties);
  ADDON_EXPORT const char* GetBackendName(void);
  ADDON_EXPORT const char* GetBackendVersion(void);
  ADDON_EXPORT const char* GetConnectionString(void);
  ADDON_EXPORT PVR_ERROR GetDriveSpace(long long* iTotal, long long* iUsed);
  ADDON_EXPORT PVR_ERROR CallMenuHook(const PVR_MENUHOOK& menuhook);
  ADDON_EXPORT PVR_ERROR GetEPGForChannel(ADDON_HANDLE handle, const PVR_CHANNEL& channel,
                                          time_t iStart, time_t iEnd);
  ADDON_EXPORT int GetChannelGroupsAmount(void);
  ADDON_EXPORT PVR_ERROR GetChannelGroups(ADDON_HANDLE handle, bool bRadio);
  ADDON_EXPORT PVR_ERROR GetChannelGroupMembers(ADDON_HANDLE handle,
                                                const PVR_CHANNEL_GROUP& group);
  ADDON_EXPORT PVR_ERROR DialogChannelScan(void);
  ADDON_EXPORT int GetChannelsAmount(void);
  ADDON_EXPORT PVR_ERROR GetChannels(ADDON_HANDLE handle, bool bRadio);
  ADDON_EXPORT PVR_ERROR DeleteChannel(const PVR_CHANNEL& channel);
  ADDON_EXPORT PVR_ERROR RenameChannel(const PVR_CHANNEL& channel);
  ADDON_EXPORT PVR_ERROR MoveChannel(const PVR_CHANNEL& channel);
  ADDON_EXPORT PVR_ERROR DialogChannelSettings(const PVR_CHANNEL& channel);
  ADDON_EXPORT PVR_ERROR DialogAddChannel(const PVR_CHANNEL& channel);
  ADDON_EXPORT int GetRecordingsAmount(void);
  ADDON_EXPORT PVR_ERROR GetRecordings(ADDON_HANDLE handle);
  ADDON_EXPORT PVR_ERROR DeleteRecording(const PVR_RECORDING& recording);
  ADDON_EXPORT PVR_ERROR RenameRecording(const PVR_RECORDING& recording);
  ADDON_EXPORT PVR_ERROR SetRecordingPlayCount(const PVR_RECORDING& recording, int count);
  ADDON_EXPORT PVR_ERROR SetRecordingLastPlayedPosition(const PVR_RECORDING& recording,
                                                        int lastplayedposition);
  ADDON_EXPORT int GetRecordingLastPlayedPosition(const PVR_RECORDING& recording);
  ADDON_EXPORT int GetTimersAmount(void);
  ADDON_EXPORT PVR_ERROR GetTimers(ADDON_HANDLE handle);
  ADDON_EXPORT PVR_ERROR AddTimer(const PVR_TIMER& timer);
  ADDON_EXPORT PVR_ERROR DeleteTimer(const PVR_TIMER& timer, bool bForceDelete);
  ADDON_EXPORT PVR_ERROR UpdateTimer(const PVR_TIMER& timer);
  ADDON_EXPORT bool OpenLiveStream(const PVR_CHANNEL& channel);
  ADDON_EXPORT void CloseLiveStream(void);
  ADDON_EXPORT int ReadLiveStream(unsigned char* pBuffer, unsigned int iBufferSize);
  ADDON_EXPORT long long SeekLiveStream(long long iPosition, int iWhence);
  ADDON_EXPORT long long PositionLiveStream(void);
  ADDON_EXPORT long long LengthLiveStream(void);
  ADDON_EXPORT int GetCurrentClientChannel(void);
  ADDON_EXPORT bool SwitchChannel(const PVR_CHANNEL& channel);
  ADDON_EXPORT PVR_ERROR SignalStatus(PVR_SIGNAL_STATUS& signalStatus);
  ADDON_EXPORT const char* GetLiveStreamURL(const PVR_CHANNEL& channel);
  ADDON_EXPORT bool OpenRecordedStream(const PVR_RECORDING& recording);
  ADDON_EXPORT void CloseRecordedStream(void);
  ADDON_EXPORT int ReadRecordedStream(unsigned char* pBuffer, unsigned int iBufferSize);
  ADDON_EXPORT long long SeekRecordedStream(long long iPosition, int iWhence);
  ADDON_EXPORT long long PositionRecordedStream(void);
  ADDON_EXPORT long long LengthRecordedStream(void);
  ADDON_EXPORT void DemuxReset(void);
  ADDON_EXPORT void DemuxAbort(void);
  ADDON_EXPORT void DemuxFlush(void);
  ADDON_EXPORT DemuxPacket* DemuxRead(void);
  ADDON_EXPORT unsigned int GetChannelSwitchDelay(void);
  ADDON_EXPORT bool CanPauseStream(void);
  ADDON_EXPORT void PauseStream(bool bPaused);
  ADDON_EXPORT bool CanSeekStream(void);
  ADDON_EXPORT bool SeekTime(int time, bool backwards, double* startpts);
  ADDON_EXPORT void SetSpeed(int speed);
}
