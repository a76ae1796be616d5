// The media center's side of the PVR add-on contract, API version 1.6.0: its status and error
// codes, the request handle and the packed records it exchanges with an add-on.
//
// Written from the media center's own figures, not from the add-on's headers, so that a layout
// mistake on either side shows on the other.
#pragma once

#include <cstddef>
#include <ctime>

namespace xbmc
{
// The numbers are written out because they cross the binary boundary as integers. The values 1 to
// 5 have no name here but the enum can still hold them, so code that tests a status should not
// assume it is one of these two.
enum ADDON_STATUS
{
  ADDON_STATUS_OK = 0,
  ADDON_STATUS_PERMANENT_FAILURE = 6
};

// Zero is success and each failure is negative, so a test for non-zero finds a failure. The names
// skip from -2 to -9, so the codes can't be counted through.
enum PVR_ERROR
{
  PVR_ERROR_NO_ERROR = 0,
  PVR_ERROR_UNKNOWN = -1,
  PVR_ERROR_NOT_IMPLEMENTED = -2,
  PVR_ERROR_FAILED = -9
};

// The values are fixed explicitly, since the other side of the contract sees only the integer.
enum queue_msg
{
  QUEUE_INFO = 0,
  QUEUE_WARNING = 1,
  QUEUE_ERROR = 2
};

// Left incomplete on purpose of use: the settings entry point needs only pointers to it, so no
// layout has to be known.
struct ADDON_StructSetting;

// Not packed: the one record of the contract with the platform's own alignment.
struct ADDON_HANDLE_STRUCT
{
  void* callerAddress;
  void* dataAddress;
  // On 64-bit platforms four bytes of padding follow, which makes the struct 24 bytes; with 32-bit
  // pointers it is 12 and has no padding.
  int dataIdentifier;
};
// The handle is an address, not a copy, so the struct it points to must stay alive while the
// handle is in use.
typedef ADDON_HANDLE_STRUCT* ADDON_HANDLE;

// The property block handed to ADDON_Create.
struct PVR_PROPERTIES
{
  // The block holds only pointers, so the text behind them must outlive each use of the block.
  const char* strUserPath;
  const char* strClientPath;
};

// Twelve flags of one byte each. Swapping two of them would neither change the size nor cause a
// type error, but would announce a different feature, hence the check of each offset below.
struct __attribute__((packed)) PVR_ADDON_CAPABILITIES
{
  bool bSupportsEPG;
  bool bSupportsTV;
  bool bSupportsRadio;
  bool bSupportsRecordings;
  bool bSupportsTimers;
  bool bSupportsChannelGroups;
  bool bSupportsChannelScan;
  bool bHandlesInputStream;
  bool bHandlesDemuxing;
  bool bSupportsRecordingFolders;
  bool bSupportsRecordingPlayCount;
  bool bSupportsLastPlayedPosition;
};

// Packing puts iChannelNumber at byte 5, directly after the one-byte flag; with normal alignment
// it would be at 8 and the record would grow from 3118 to 3124 bytes. The later numbers are
// therefore unaligned: read them through the record or copy them, and don't keep an int pointer to
// them.
struct __attribute__((packed)) PVR_CHANNEL
{
  unsigned int iUniqueId;
  bool bIsRadio;
  unsigned int iChannelNumber;
  // The text is stored in the record itself, so a C string has room for 1023 bytes and its
  // terminator. The limit counts bytes, not letters: Cyrillic in UTF-8 takes two each, so 511
  // letters fit.
  char strChannelName[1024];
  char strInputFormat[32];
  char strStreamURL[1024];
  unsigned int iEncryptionSystem;
  char strIconPath[1024];
  bool bIsHidden;
};

struct __attribute__((packed)) PVR_CHANNEL_GROUP
{
  char strGroupName[1024];
  bool bIsRadio;
};

// Ties a channel to a group by the group's name, because PVR_CHANNEL_GROUP has no number to refer
// to, and by the channel's unique id.
struct __attribute__((packed)) PVR_CHANNEL_GROUP_MEMBER
{
  char strGroupName[1024];
  unsigned int iChannelUniqueId;
  unsigned int iChannelNumber;
};

// Unlike the channel records, this one holds pointers to its texts, so copying it copies no text
// and the strings must live as long as the copy is read. Its size varies with the platform: nine
// ints and one flag make 37 bytes, to which six pointers and three times add 72 on x86-64 or 36 on
// 32-bit.
struct __attribute__((packed)) EPG_TAG
{
  unsigned int iUniqueBroadcastId;
  const char* strTitle;
  unsigned int iChannelNumber;
  time_t startTime;
  time_t endTime;
  const char* strPlotOutline;
  const char* strPlot;
  const char* strIconPath;
  int iGenreType;
  int iGenreSubType;
  const char* strGenreDescription;
  time_t firstAired;
  int iParentalRating;
  int iStarRating;
  // This single byte shifts all that follows to odd offsets: on x86-64 the next three numbers lie
  // at 89, 93 and 97, and the last pointer at 101.
  bool bNotify;
  int iSeriesNumber;
  int iEpisodeNumber;
  int iEpisodePartNumber;
  const char* strEpisodeName;
};

// Records that this add-on must never read or write. The host passes each as a block larger
// than the media center's own record, so any write into it shows.
template <int Kind> struct UntouchedRecord
{
  unsigned char bytes[16384];
};
// The number serves only to make five distinct types of the same layout. Passing a recording where
// a timer is wanted then fails to compile, which plain aliases of one struct would allow.
typedef UntouchedRecord<1> PVR_MENUHOOK;
typedef UntouchedRecord<2> PVR_RECORDING;
typedef UntouchedRecord<3> PVR_TIMER;
typedef UntouchedRecord<4> PVR_SIGNAL_STATUS;
typedef UntouchedRecord<5> PVR_STREAM_PROPERTIES;
struct DemuxPacket;

static_assert(sizeof(PVR_ADDON_CAPABILITIES) == 12, "capabilities: 12 bytes");
// 4 + 1 + 4 + 1024 + 32 + 1024 + 4 + 1024 + 1 = 3118, which holds only without padding.
static_assert(sizeof(PVR_CHANNEL) == 3118, "channel: 3118 bytes");
// The size alone would miss a swap of strStreamURL and strIconPath, both 1024 bytes long; their
// offsets 1065 and 2093 show it.
static_assert(offsetof(PVR_CHANNEL, iUniqueId) == 0 && offsetof(PVR_CHANNEL, bIsRadio) == 4 &&
                  offsetof(PVR_CHANNEL, iChannelNumber) == 5 &&
                  offsetof(PVR_CHANNEL, strChannelName) == 9 &&
                  offsetof(PVR_CHANNEL, strInputFormat) == 1033 &&
                  offsetof(PVR_CHANNEL, strStreamURL) == 1065 &&
                  offsetof(PVR_CHANNEL, iEncryptionSystem) == 2089 &&
                  offsetof(PVR_CHANNEL, strIconPath) == 2093 &&
                  offsetof(PVR_CHANNEL, bIsHidden) == 3117,
              "channel: 0, 4, 5, 9, 1033, 1065, 2089, 2093, 3117");
static_assert(sizeof(PVR_CHANNEL_GROUP) == 1025 && offsetof(PVR_CHANNEL_GROUP, bIsRadio) == 1024,
              "group: 1025 bytes; 0, 1024");
// Both numbers have the same type, so only their offsets 1024 and 1028 keep the id and the channel
// number apart.
static_assert(sizeof(PVR_CHANNEL_GROUP_MEMBER) == 1032 &&
                  offsetof(PVR_CHANNEL_GROUP_MEMBER, iChannelUniqueId) == 1024 &&
                  offsetof(PVR_CHANNEL_GROUP_MEMBER, iChannelNumber) == 1028,
              "member: 1032 bytes; 0, 1024, 1028");
// The flags, the property block, the names at the head of the group records and the guide
// entry's id, where the other side of the contract reads them.
static_assert(offsetof(PVR_ADDON_CAPABILITIES, bSupportsEPG) == 0 &&
                  offsetof(PVR_ADDON_CAPABILITIES, bSupportsTV) == 1 &&
                  offsetof(PVR_ADDON_CAPABILITIES, bSupportsRadio) == 2 &&
                  offsetof(PVR_ADDON_CAPABILITIES, bSupportsRecordings) == 3 &&
                  offsetof(PVR_ADDON_CAPABILITIES, bSupportsTimers) == 4 &&
                  offsetof(PVR_ADDON_CAPABILITIES, bSupportsChannelGroups) == 5 &&
                  offsetof(PVR_ADDON_CAPABILITIES, bSupportsChannelScan) == 6 &&
                  offsetof(PVR_ADDON_CAPABILITIES, bHandlesInputStream) == 7 &&
                  offsetof(PVR_ADDON_CAPABILITIES, bHandlesDemuxing) == 8 &&
                  offsetof(PVR_ADDON_CAPABILITIES, bSupportsRecordingFolders) == 9 &&
                  offsetof(PVR_ADDON_CAPABILITIES, bSupportsRecordingPlayCount) == 10 &&
                  offsetof(PVR_ADDON_CAPABILITIES, bSupportsLastPlayedPosition) == 11,
              "PVR_ADDON_CAPABILITIES offsets");
static_assert(sizeof(PVR_PROPERTIES) == 2 * sizeof(void*) &&
                  offsetof(PVR_PROPERTIES, strUserPath) == 0 &&
                  offsetof(PVR_PROPERTIES, strClientPath) == sizeof(void*),
              "PVR_PROPERTIES");
static_assert(offsetof(PVR_CHANNEL_GROUP, strGroupName) == 0 &&
                  offsetof(PVR_CHANNEL_GROUP_MEMBER, strGroupName) == 0 &&
                  offsetof(EPG_TAG, iUniqueBroadcastId) == 0,
              "the records' first members");
static_assert(sizeof(ADDON_HANDLE_STRUCT) == 3 * sizeof(void*) && // the int padded to a pointer
                  offsetof(ADDON_HANDLE_STRUCT, callerAddress) == 0 &&
                  offsetof(ADDON_HANDLE_STRUCT, dataAddress) == sizeof(void*) &&
                  offsetof(ADDON_HANDLE_STRUCT, dataIdentifier) == 2 * sizeof(void*),
              "ADDON_HANDLE_STRUCT");
#if defined(__x86_64__)
// 9 * 4 bytes of ints, 9 * 8 of pointers and times, and 1 for the flag give 36 + 72 + 1 = 109.
static_assert(sizeof(EPG_TAG) == 109, "guide entry on x86-64: 109 bytes");
static_assert(offsetof(EPG_TAG, strTitle) == 4 && offsetof(EPG_TAG, iChannelNumber) == 12 &&
                  offsetof(EPG_TAG, startTime) == 16 && offsetof(EPG_TAG, endTime) == 24 &&
                  offsetof(EPG_TAG, strPlotOutline) == 32 && offsetof(EPG_TAG, strPlot) == 40 &&
                  offsetof(EPG_TAG, strIconPath) == 48 && offsetof(EPG_TAG, iGenreType) == 56 &&
                  offsetof(EPG_TAG, iGenreSubType) == 60 &&
                  offsetof(EPG_TAG, strGenreDescription) == 64 &&
                  offsetof(EPG_TAG, firstAired) == 72 && offsetof(EPG_TAG, iParentalRating) == 80 &&
                  offsetof(EPG_TAG, iStarRating) == 84 && offsetof(EPG_TAG, bNotify) == 88 &&
                  offsetof(EPG_TAG, iSeriesNumber) == 89 &&
                  offsetof(EPG_TAG, iEpisodeNumber) == 93 &&
                  offsetof(EPG_TAG, iEpisodePartNumber) == 97 &&
                  offsetof(EPG_TAG, strEpisodeName) == 101,
              "guide entry offsets on x86-64");
#elif defined(__ARMEL__) || defined(__i386__)
// Here pointers and time_t take 4 bytes each: 36 + 36 + 1 = 73. A build with a 64-bit time_t would
// come to 85 bytes and stop at this check.
static_assert(sizeof(EPG_TAG) == 73, "guide entry on 32-bit platforms: 73 bytes");
static_assert(offsetof(EPG_TAG, strTitle) == 4 && offsetof(EPG_TAG, iChannelNumber) == 8 &&
                  offsetof(EPG_TAG, startTime) == 12 && offsetof(EPG_TAG, endTime) == 16 &&
                  offsetof(EPG_TAG, strPlotOutline) == 20 && offsetof(EPG_TAG, strPlot) == 24 &&
                  offsetof(EPG_TAG, strIconPath) == 28 && offsetof(EPG_TAG, iGenreType) == 32 &&
                  offsetof(EPG_TAG, iGenreSubType) == 36 &&
                  offsetof(EPG_TAG, strGenreDescription) == 40 &&
                  offsetof(EPG_TAG, firstAired) == 44 && offsetof(EPG_TAG, iParentalRating) == 48 &&
                  offsetof(EPG_TAG, iStarRating) == 52 && offsetof(EPG_TAG, bNotify) == 56 &&
                  offsetof(EPG_TAG, iSeriesNumber) == 57 &&
                  offsetof(EPG_TAG, iEpisodeNumber) == 61 &&
                  offsetof(EPG_TAG, iEpisodePartNumber) == 65 &&
                  offsetof(EPG_TAG, strEpisodeName) == 69,
              "guide entry offsets on 32-bit platforms");
#else
#error "the test host knows the media center's layout for x86-64, 32-bit x86 and 32-bit ARM"
#endif
} // namespace xbmc
