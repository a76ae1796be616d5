// The media center's PVR function table, API version 1.6.0: 59 slots that get_addon fills, read
// by position, and the add-on's entry points that it resolves by name.
#pragma once

#include <cstddef>

#include "xbmc_records.h"

namespace xbmc
{
// C linkage gives these function pointer types the plain C calling convention, which both sides of
// the binary boundary share. A C symbol name carries no parameter types, so resolving an entry
// point by name can't notice a wrong signature. The typedefs below must therefore match the
// add-on's functions exactly.
extern "C"
{
  // Holds nothing but function pointers, so a slot's number fixes its address: slot n lies at (n -
  // 1) times the pointer size. Inserting, removing or moving a member shifts every slot after it,
  // and a call through a shifted slot runs a different function. The struct needs no virtual
  // functions and no other data, or the positions would no longer hold.
  struct PVRClient
  {
    // The text comes back as a bare pointer with no length, and the table has no slot for giving a
    // string back.
    const char* (*GetPVRAPIVersion)(void);                                           // 1
    const char* (*GetMininumPVRAPIVersion)(void);                                    // 2
    // The callee fills the caller's packed record through the pointer, so both sides must agree on
    // its 12 bytes; the return value carries only the error code.
    PVR_ERROR (*GetAddonCapabilities)(PVR_ADDON_CAPABILITIES*);                      // 3
    PVR_ERROR (*GetStreamProperties)(PVR_STREAM_PROPERTIES*);                        // 4
    const char* (*GetBackendName)(void);                                             // 5
    const char* (*GetBackendVersion)(void);                                          // 6
    const char* (*GetConnectionString)(void);                                        // 7
    PVR_ERROR (*GetDriveSpace)(long long*, long long*);                              // 8
    PVR_ERROR (*CallMenuHook)(const PVR_MENUHOOK&);                                  // 9
    // Both times have the same type, so swapping them still compiles. The width of time_t follows
    // the platform: 8 bytes on x86-64, 4 in the 32-bit layouts that the guide entry is checked
    // against.
    PVR_ERROR (*GetEPGForChannel)(ADDON_HANDLE, const PVR_CHANNEL&, time_t, time_t); // 10
    // The amount functions return a plain int, not a PVR_ERROR, so 0 here is a count and not a
    // success code.
    int (*GetChannelGroupsAmount)(void);                                             // 11
    // The return value tells only whether the request worked; the entries themselves belong to the
    // request that the handle identifies.
    PVR_ERROR (*GetChannelGroups)(ADDON_HANDLE, bool);                               // 12
    PVR_ERROR (*GetChannelGroupMembers)(ADDON_HANDLE, const PVR_CHANNEL_GROUP&);     // 13
    PVR_ERROR (*DialogChannelScan)(void);                                            // 14
    int (*GetChannelsAmount)(void);                                                  // 15
    PVR_ERROR (*GetChannels)(ADDON_HANDLE, bool);                                    // 16
    // Slots 17 to 21 share one signature. The compiler accepts any of them in another's place, so
    // only the offset checks below hold their order.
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
    // Same signature as slot 26, though one int is a play count and the other a position; a mix-up
    // of the two would compile.
    PVR_ERROR (*SetRecordingLastPlayedPosition)(const PVR_RECORDING&, int);          // 27
    int (*GetRecordingLastPlayedPosition)(const PVR_RECORDING&);                     // 28
    int (*GetTimersAmount)(void);                                                    // 29
    PVR_ERROR (*GetTimers)(ADDON_HANDLE);                                            // 30
    PVR_ERROR (*AddTimer)(const PVR_TIMER&);                                         // 31
    // Takes a bool that the add and update slots next to it don't have, so the three are not
    // interchangeable.
    PVR_ERROR (*DeleteTimer)(const PVR_TIMER&, bool);                                // 32
    PVR_ERROR (*UpdateTimer)(const PVR_TIMER&);                                      // 33
    // Success is a bool here, not a PVR_ERROR. Returning an error code would turn the meaning
    // round: PVR_ERROR_NO_ERROR is 0 and converts to false, while PVR_ERROR_FAILED is -9 and
    // converts to true.
    bool (*OpenLiveStream)(const PVR_CHANNEL&);                                      // 34
    void (*CloseLiveStream)(void);                                                   // 35
    // The buffer size is unsigned but the result is signed, so a size above the int range could
    // not be reported back as a count.
    int (*ReadLiveStream)(unsigned char*, unsigned int);                             // 36
    // The 64-bit offset and result allow positions past 2 GiB on 32-bit platforms too, where long
    // would have only 32 bits.
    long long (*SeekLiveStream)(long long, int);                                     // 37
    long long (*PositionLiveStream)(void);                                           // 38
    long long (*LengthLiveStream)(void);                                             // 39
    int (*GetCurrentClientChannel)(void);                                            // 40
    bool (*SwitchChannel)(const PVR_CHANNEL&);                                       // 41
    // The only reference in the table that is not const, so the type would let the callee write
    // into the record.
    PVR_ERROR (*SignalStatus)(PVR_SIGNAL_STATUS&);                                   // 42
    const char* (*GetLiveStreamURL)(const PVR_CHANNEL&);                             // 43
    // Slots 44 to 49 repeat the order and signatures of slots 34 to 39, ten places on, with a
    // recording in place of the channel. Reading, for example, is slot 36 for live streams and
    // slot 46 here.
    bool (*OpenRecordedStream)(const PVR_RECORDING&);                                // 44
    void (*CloseRecordedStream)(void);                                               // 45
    int (*ReadRecordedStream)(unsigned char*, unsigned int);                         // 46
    long long (*SeekRecordedStream)(long long, int);                                 // 47
    long long (*PositionRecordedStream)(void);                                       // 48
    long long (*LengthRecordedStream)(void);                                         // 49
    void (*DemuxReset)(void);                                                        // 50
    void (*DemuxAbort)(void);                                                        // 51
    void (*DemuxFlush)(void);                                                        // 52
    // DemuxPacket is only declared, so the host can hold or compare the returned pointer but can't
    // look into the packet.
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
  // Both arguments are untyped, so passing them in the wrong order compiles without a warning. The
  // property block for this call is PVR_PROPERTIES.
  typedef ADDON_STATUS (*AddonCreateFunction)(void*, void*);
  typedef ADDON_STATUS (*AddonGetStatusFunction)(void);
  typedef void (*AddonDestroyFunction)(void);
  typedef bool (*AddonHasSettingsFunction)(void);
  // Three levels of pointer let the callee hand back an array of setting pointers by writing to
  // the caller's variable.
  typedef unsigned int (*AddonGetSettingsFunction)(ADDON_StructSetting***);
  // The value has no type of its own: what the second pointer refers to depends on the setting
  // named by the first, and the compiler can't check that the two agree.
  typedef ADDON_STATUS (*AddonSetSettingFunction)(const char*, const void*);
  typedef void (*AddonFreeSettingsFunction)(void);
  typedef void (*AddonStopFunction)(void);
  typedef void (*AddonAnnounceFunction)(const char*, const char*, const char*, const void*);
}

// Must change together with the struct and the offset checks, since each of them states the
// table's length or order separately.
constexpr int kPvrClientSlots = 59;
// On x86-64 this is 59 * 8 = 472 bytes, on a 32-bit platform 59 * 4 = 236. It catches a missing or
// extra slot but not two swapped ones, which leave the size unchanged; the offset checks below
// catch those.
static_assert(sizeof(PVRClient) == kPvrClientSlots * sizeof(void (*)()), "59 slots, no padding");
// Each slot at its position: the media center reads the table by position alone.
constexpr std::size_t kSlot = sizeof(void (*)());
// The factors count from 0 while the slot numbers count from 1, so slot 4 is at 3 * kSlot, which
// is byte 24 on x86-64.
static_assert(offsetof(PVRClient, GetPVRAPIVersion) == 0 * kSlot &&
                  offsetof(PVRClient, GetMininumPVRAPIVersion) == 1 * kSlot &&
                  offsetof(PVRClient, GetAddonCapabilities) == 2 * kSlot &&
                  offsetof(PVRClient, GetStreamProperties) == 3 * kSlot,
              "slots 1 to 4");
static_assert(offsetof(PVRClient, GetBackendName) == 4 * kSlot &&
                  offsetof(PVRClient, GetBackendVersion) == 5 * kSlot &&
                  offsetof(PVRClient, GetConnectionString) == 6 * kSlot &&
                  offsetof(PVRClient, GetDriveSpace) == 7 * kSlot,
              "slots 5 to 8");
static_assert(offsetof(PVRClient, CallMenuHook) == 8 * kSlot &&
                  offsetof(PVRClient, GetEPGForChannel) == 9 * kSlot &&
                  offsetof(PVRClient, GetChannelGroupsAmount) == 10 * kSlot &&
                  offsetof(PVRClient, GetChannelGroups) == 11 * kSlot,
              "slots 9 to 12");
static_assert(offsetof(PVRClient, GetChannelGroupMembers) == 12 * kSlot &&
                  offsetof(PVRClient, DialogChannelScan) == 13 * kSlot &&
                  offsetof(PVRClient, GetChannelsAmount) == 14 * kSlot &&
                  offsetof(PVRClient, GetChannels) == 15 * kSlot,
              "slots 13 to 16");
// These four slots have identical types, so a swap among them would show nowhere but here.
static_assert(offsetof(PVRClient, DeleteChannel) == 16 * kSlot &&
                  offsetof(PVRClient, RenameChannel) == 17 * kSlot &&
                  offsetof(PVRClient, MoveChannel) == 18 * kSlot &&
                  offsetof(PVRClient, DialogChannelSettings) == 19 * kSlot,
              "slots 17 to 20");
static_assert(offsetof(PVRClient, DialogAddChannel) == 20 * kSlot &&
                  offsetof(PVRClient, GetRecordingsAmount) == 21 * kSlot &&
                  offsetof(PVRClient, GetRecordings) == 22 * kSlot &&
                  offsetof(PVRClient, DeleteRecording) == 23 * kSlot,
              "slots 21 to 24");
static_assert(offsetof(PVRClient, RenameRecording) == 24 * kSlot &&
                  offsetof(PVRClient, SetRecordingPlayCount) == 25 * kSlot &&
                  offsetof(PVRClient, SetRecordingLastPlayedPosition) == 26 * kSlot &&
                  offsetof(PVRClient, GetRecordingLastPlayedPosition) == 27 * kSlot,
              "slots 25 to 28");
static_assert(offsetof(PVRClient, GetTimersAmount) == 28 * kSlot &&
                  offsetof(PVRClient, GetTimers) == 29 * kSlot &&
                  offsetof(PVRClient, AddTimer) == 30 * kSlot &&
                  offsetof(PVRClient, DeleteTimer) == 31 * kSlot,
              "slots 29 to 32");
static_assert(offsetof(PVRClient, UpdateTimer) == 32 * kSlot &&
                  offsetof(PVRClient, OpenLiveStream) == 33 * kSlot &&
                  offsetof(PVRClient, CloseLiveStream) == 34 * kSlot &&
                  offsetof(PVRClient, ReadLiveStream) == 35 * kSlot,
              "slots 33 to 36");
// Position and length have the same signature; on x86-64 they must lie at bytes 296 and 304.
static_assert(offsetof(PVRClient, SeekLiveStream) == 36 * kSlot &&
                  offsetof(PVRClient, PositionLiveStream) == 37 * kSlot &&
                  offsetof(PVRClient, LengthLiveStream) == 38 * kSlot &&
                  offsetof(PVRClient, GetCurrentClientChannel) == 39 * kSlot,
              "slots 37 to 40");
static_assert(offsetof(PVRClient, SwitchChannel) == 40 * kSlot &&
                  offsetof(PVRClient, SignalStatus) == 41 * kSlot &&
                  offsetof(PVRClient, GetLiveStreamURL) == 42 * kSlot &&
                  offsetof(PVRClient, OpenRecordedStream) == 43 * kSlot,
              "slots 41 to 44");
static_assert(offsetof(PVRClient, CloseRecordedStream) == 44 * kSlot &&
                  offsetof(PVRClient, ReadRecordedStream) == 45 * kSlot &&
                  offsetof(PVRClient, SeekRecordedStream) == 46 * kSlot &&
                  offsetof(PVRClient, PositionRecordedStream) == 47 * kSlot,
              "slots 45 to 48");
// Reset, abort and flush all take and return nothing, so the offsets are the only thing that tells
// them apart.
static_assert(offsetof(PVRClient, LengthRecordedStream) == 48 * kSlot &&
                  offsetof(PVRClient, DemuxReset) == 49 * kSlot &&
                  offsetof(PVRClient, DemuxAbort) == 50 * kSlot &&
                  offsetof(PVRClient, DemuxFlush) == 51 * kSlot,
              "slots 49 to 52");
static_assert(offsetof(PVRClient, DemuxRead) == 52 * kSlot &&
                  offsetof(PVRClient, GetChannelSwitchDelay) == 53 * kSlot &&
                  offsetof(PVRClient, CanPauseStream) == 54 * kSlot &&
                  offsetof(PVRClient, PauseStream) == 55 * kSlot,
              "slots 53 to 56");
// The last group has three members, as 59 is 14 * 4 + 3. SetSpeed starts at 58 * kSlot and ends
// where the size check says the table ends.
static_assert(offsetof(PVRClient, CanSeekStream) == 56 * kSlot &&
                  offsetof(PVRClient, SeekTime) == 57 * kSlot &&
                  offsetof(PVRClient, SetSpeed) == 58 * kSlot,
              "slots 57 to 59");
} // namespace xbmc
