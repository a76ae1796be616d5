// The host's PVR API, version 1.6.0: error codes and the records exchanged with the add-on.
#pragma once

#include <cstddef>
#include <ctime>

#include "xbmc_addon_types.h"

#define XBMC_PVR_API_VERSION "1.6.0"
#define XBMC_PVR_MIN_API_VERSION "1.6.0"
#define XBMC_GUI_API_VERSION "1.0.0"
#define XBMC_GUI_MIN_API_VERSION "1.0.0"

// Sizes of the text fields of the host's records, terminating zero included.
#define PVR_ADDON_NAME_STRING_LENGTH 1024
#define PVR_ADDON_URL_STRING_LENGTH 1024
#define PVR_ADDON_INPUT_FORMAT_STRING_LENGTH 32

// The media center lays out its records with no padding. A packed integer member may be
// misaligned, so members are filled by assignment and never through a pointer or reference.
#define XBMC_PACKED __attribute__((packed))

extern "C"
{
  enum PVR_ERROR
  {
    PVR_ERROR_NO_ERROR = 0,
    PVR_ERROR_UNKNOWN = -1,
    PVR_ERROR_NOT_IMPLEMENTED = -2,
    PVR_ERROR_SERVER_ERROR = -3,
    PVR_ERROR_SERVER_TIMEOUT = -4,
    PVR_ERROR_REJECTED = -5,
    PVR_ERROR_ALREADY_PRESENT = -6,
    PVR_ERROR_INVALID_PARAMETERS = -7,
    PVR_ERROR_RECORDING_RUNNING = -8,
    PVR_ERROR_FAILED = -9
  };

  // What the add-on can do, twelve flags in this order.
  struct PVR_ADDON_CAPABILITIES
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
  } XBMC_PACKED;

  // The host's property block, handed to ADDON_Create; the add-on does not read it.
  struct PVR_PROPERTIES
  {
    const char* strUserPath;
    const char* strClientPath;
  };

  struct PVR_CHANNEL
  {
    unsigned int iUniqueId;
    bool bIsRadio;
    unsigned int iChannelNumber;
    char strChannelName[PVR_ADDON_NAME_STRING_LENGTH];
    char strInputFormat[PVR_ADDON_INPUT_FORMAT_STRING_LENGTH];
    char strStreamURL[PVR_ADDON_URL_STRING_LENGTH];
    unsigned int iEncryptionSystem;
    char strIconPath[PVR_ADDON_URL_STRING_LENGTH];
    bool bIsHidden;
  } XBMC_PACKED;

  struct PVR_CHANNEL_GROUP
  {
    char strGroupName[PVR_ADDON_NAME_STRING_LENGTH];
    bool bIsRadio;
  } XBMC_PACKED;

  struct PVR_CHANNEL_GROUP_MEMBER
  {
    char strGroupName[PVR_ADDON_NAME_STRING_LENGTH];
    unsigned int iChannelUniqueId;
    unsigned int iChannelNumber;
  } XBMC_PACKED;

  struct EPG_TAG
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
    bool bNotify;
    int iSeriesNumber;
    int iEpisodeNumber;
    int iEpisodePartNumber;
    const char* strEpisodeName;
  } XBMC_PACKED;

  // The media center packs these records too. The add-on never reads or writes them, so they
  // stay incomplete here: nothing in the add-on can depend on their size.
  struct PVR_MENUHOOK;
  struct PVR_RECORDING;
  struct PVR_TIMER;
  struct PVR_SIGNAL_STATUS;
  struct PVR_STREAM_PROPERTIES;
  struct DemuxPacket;
}

// The media center reads these records at fixed offsets: they must hold on every platform that
// ships. On 32-bit ARM time_t is 32 bits, as on Android; a build with _TIME_BITS=64 would break
// the guide record.
static_assert(sizeof(PVR_ADDON_CAPABILITIES) == 12, "PVR_ADDON_CAPABILITIES");
static_assert(sizeof(PVR_CHANNEL) == 3118, "PVR_CHANNEL");
static_assert(offsetof(PVR_CHANNEL, iUniqueId) == 0 && offsetof(PVR_CHANNEL, bIsRadio) == 4 &&
                  offsetof(PVR_CHANNEL, iChannelNumber) == 5 &&
                  offsetof(PVR_CHANNEL, strChannelName) == 9 &&
                  offsetof(PVR_CHANNEL, strInputFormat) == 1033 &&
                  offsetof(PVR_CHANNEL, strStreamURL) == 1065 &&
                  offsetof(PVR_CHANNEL, iEncryptionSystem) == 2089 &&
                  offsetof(PVR_CHANNEL, strIconPath) == 2093 &&
                  offsetof(PVR_CHANNEL, bIsHidden) == 3117,
              "PVR_CHANNEL offsets");
static_assert(sizeof(PVR_CHANNEL_GROUP) == 1025 && offsetof(PVR_CHANNEL_GROUP, bIsRadio) == 1024,
              "PVR_CHANNEL_GROUP");
static_assert(sizeof(PVR_CHANNEL_GROUP_MEMBER) == 1032 &&
                  offsetof(PVR_CHANNEL_GROUP_MEMBER, iChannelUniqueId) == 1024 &&
                  offsetof(PVR_CHANNEL_GROUP_MEMBER, iChannelNumber) == 1028,
              "PVR_CHANNEL_GROUP_MEMBER");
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
#if defined(__x86_64__)
static_assert(sizeof(EPG_TAG) == 109, "EPG_TAG");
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
              "EPG_TAG offsets on x86-64");
#elif defined(__ARMEL__) || defined(__i386__)
static_assert(sizeof(time_t) == 4, "the media center's 32-bit builds have a 32-bit time_t");
static_assert(sizeof(EPG_TAG) == 73, "EPG_TAG");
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
              "EPG_TAG offsets on 32-bit platforms");
#endif
