// The host's PVR function table, API version 1.6.0: 59 slots in the host's order.
#pragma once

#include "xbmc_pvr_types.h"

extern "C"
{
  struct PVRClient
  {
    const char* (*GetPVRAPIVersion)(void);                                           // 1
    const char* (*GetMininumPVRAPIVersion)(void);                                    // 2
    PVR_ERROR (*GetAddonCapabilities)(PVR_ADDON_CAPABILITIES*);                      // 3
    PVR_ERROR (*GetStreamProperties)(PVR_STREAM_PROPERTIES*);                        // 4
    const char* (*GetBackendName)(void);                                             // 5
    const char* (*GetBackendVersion)(void);                                          // 6
    const char* (*GetConnectionString)(void);                                        // 7
    PVR_ERROR (*GetDriveSpace)(long long*, long long*);                              // 8
    PVR_ERROR (*CallMenuHook)(const PVR_MENUHOOK&);                                  // 9
    PVR_ERROR (*GetEPGForChannel)(ADDON_HANDLE, const PVR_CHANNEL&, time_t, time_t); // 10
    int (*GetChannelGroupsAmount)(void);                                             // 11
    PVR_ERROR (*GetChannelGroups)(ADDON_HANDLE, bool);                               // 12
    PVR_ERROR (*GetChannelGroupMembers)(ADDON_HANDLE, const PVR_CHANNEL_GROUP&);     // 13
    PVR_ERROR (*DialogChannelScan)(void);                                            // 14
    int (*GetChannelsAmount)(void);                                                  // 15
    PVR_ERROR (*GetChannels)(ADDON_HANDLE, bool);                                    // 16
    PVR_ERROR (*DeleteChannel)(const PVR_CHANNEL&);                                  // 17
    PVR_ERROR (*RenameChannel)(const PVR_CHANNEL&);                                  // 18
    PVR_ERROR (*MoveChannel)(const PVR_CHANNEL&);                                    // 19
    PVR_ERROR (*DialogChannelSettings)(const PVR_CHANNEL&);                          // 20
    PVR_ERROR (*DialogAddChannel)(const PVR_CHANNEL&);                               // 21
    int (*GetRecordingsAmount)(void);                                                // 22
    PVR_ERROR (*GetRecordings)(ADDON_HANDLE);                                        // 23
    PVR_ERROR (*DeleteRecording)(const PVR_RECORDING&);                              // 24
    PVR_ERROR (*RenameRecording)(const PVR_RECORDING&);                              // 25
    PVR_ERROR (*SetRecordingPlayCount)(const PVR_RECORDING&, int);                   // 26
    PVR_ERROR (*SetRecordingLastPlayedPosition)(const PVR_RECORDING&, int);          // 27
    int (*GetRecordingLastPlayedPosition)(const PVR_RECORDING&);                     // 28
    int (*GetTimersAmount)(void);                                                    // 29
    PVR_ERROR (*GetTimers)(ADDON_HANDLE);                                            // 30
    PVR_ERROR (*AddTimer)(const PVR_TIMER&);                                         // 31
    PVR_ERROR (*DeleteTimer)(const PVR_TIMER&, bool);                                // 32
    PVR_ERROR (*UpdateTimer)(const PVR_TIMER&);                                      // 33
    bool (*OpenLiveStream)(const PVR_CHANNEL&);                                      // 34
    void (*CloseLiveStream)(void);                                                   // 35
    int (*ReadLiveStream)(unsigned char*, unsigned int);                             // 36
    long long (*SeekLiveStream)(long long, int);                                     // 37
    long long (*PositionLiveStream)(void);                                           // 38
    long long (*LengthLiveStream)(void);                                             // 39
    int (*GetCurrentClientChannel)(void);                                            // 40
    bool (*SwitchChannel)(const PVR_CHANNEL&);                                       // 41
    PVR_ERROR (*SignalStatus)(PVR_SIGNAL_STATUS&);                                   // 42
    const char* (*GetLiveStreamURL)(const PVR_CHANNEL&);                             // 43
    bool (*OpenRecordedStream)(const PVR_RECORDING&);                                // 44
    void (*CloseRecordedStream)(void);                                               // 45
    int (*ReadRecordedStream)(unsigned char*, unsigned int);                         // 46
    long long (*SeekRecordedStream)(long long, int);                                 // 47
    long long (*PositionRecordedStream)(void);                                       // 48
    long long (*LengthRecordedStream)(void);                                         // 49
    void (*DemuxReset)(void);                                                        // 50
    void (*DemuxAbort)(void);                                                        // 51
    void (*DemuxFlush)(void);                                                        // 52
    DemuxPacket* (*DemuxRead)(void);                                                 // 53
    unsigned int (*GetChannelSwitchDelay)(void);                                     // 54
    bool (*CanPauseStream)(void);                                                    // 55
    void (*PauseStream)(bool);                                                       // 56
    bool (*CanSeekStream)(void);                                                     // 57
    bool (*SeekTime)(int, bool, double*);                                            // 58
    void (*SetSpeed)(int);                                                           // 59
  };

  // The add-on's entry points that the host resolves by name.
  typedef void (*GetAddonFunction)(PVRClient*);
  typedef ADDON_STATUS (*AddonCreateFunction)(void*, void*);
  typedef ADDON_STATUS (*AddonGetStatusFunction)(void);
  typedef void (*AddonDestroyFunction)(void);
  typedef bool (*AddonHasSettingsFunction)(void);
  typedef unsigned int (*AddonGetSettingsFunction)(ADDON_StructSetting***);
  typedef ADDON_STATUS (*AddonSetSettingFunction)(const char*, const void*);
  typedef void (*AddonFreeSettingsFunction)(void);
  typedef void (*AddonStopFunction)(void);
  typedef void (*AddonAnnounceFunction)(const char*, const char*, const char*, const void*);
}

// Number of slots in PVRClient.
constexpr int kPvrClientSlots = 59;
static_assert(sizeof(PVRClient) == kPvrClientSlots * sizeof(void (*)()), "59 slots, no padding");
