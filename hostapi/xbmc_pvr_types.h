// The host's PVR API, version 1.6.0: error codes and the records exchanged with the add-on.
#pragma once

#include <ctime>

#include "xbmc_addon_types.h"

#define XBMC_PVR_API_VERSION "1.6.0"
#define XBMC_PVR_MIN_API_VERSION "1.6.0"
#define XBMC_GUI_API_VERSION "1.0.0"
#define XBMC_GUI_MIN_API_VERSION "1.0.0"

// Size of every text field of the host's records, terminating zero included.
#define PVR_ADDON_NAME_STRING_LENGTH 1024
#define PVR_ADDON_URL_STRING_LENGTH 1024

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
  };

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
    char strInputFormat[PVR_ADDON_NAME_STRING_LENGTH];
    char strStreamURL[PVR_ADDON_URL_STRING_LENGTH];
    unsigned int iEncryptionSystem;
    char strIconPath[PVR_ADDON_URL_STRING_LENGTH];
    bool bIsHidden;
  };

  struct PVR_CHANNEL_GROUP
  {
    char strGroupName[PVR_ADDON_NAME_STRING_LENGTH];
    bool bIsRadio;
  };

  struct PVR_CHANNEL_GROUP_MEMBER
  {
    char strGroupName[PVR_ADDON_NAME_STRING_LENGTH];
    unsigned int iChannelUniqueId;
    unsigned int iChannelNumber;
  };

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
  };

  struct PVR_MENUHOOK
  {
    unsigned int iHookId;
    unsigned int iLocalizedStringId;
  };

  struct PVR_RECORDING
  {
    char strRecordingId[PVR_ADDON_NAME_STRING_LENGTH];
    char strTitle[PVR_ADDON_NAME_STRING_LENGTH];
    char strStreamURL[PVR_ADDON_URL_STRING_LENGTH];
    char strDirectory[PVR_ADDON_URL_STRING_LENGTH];
    char strPlotOutline[PVR_ADDON_NAME_STRING_LENGTH];
    char strPlot[PVR_ADDON_NAME_STRING_LENGTH];
    char strChannelName[PVR_ADDON_NAME_STRING_LENGTH];
    time_t recordingTime;
    int iDuration;
    int iPriority;
    int iLifetime;
    int iGenreType;
    int iGenreSubType;
    int iPlayCount;
    int iLastPlayedPosition;
  };

  struct PVR_TIMER
  {
    unsigned int iClientIndex;
    int iClientChannelUid;
    time_t startTime;
    time_t endTime;
    int state;
    char strTitle[PVR_ADDON_NAME_STRING_LENGTH];
    char strDirectory[PVR_ADDON_URL_STRING_LENGTH];
    char strSummary[PVR_ADDON_NAME_STRING_LENGTH];
    int iPriority;
    int iLifetime;
    bool bIsRepeating;
    time_t firstDay;
    int iWeekdays;
    int iEpgUid;
    unsigned int iMarginStart;
    unsigned int iMarginEnd;
    int iGenreType;
    int iGenreSubType;
  };

  struct PVR_SIGNAL_STATUS
  {
    char strAdapterName[PVR_ADDON_NAME_STRING_LENGTH];
    char strAdapterStatus[PVR_ADDON_NAME_STRING_LENGTH];
    int iSNR;
    int iSignal;
    long iBER;
    long iUNC;
    double dVideoBitrate;
    double dAudioBitrate;
    double dDolbyBitrate;
  };

  struct PVR_STREAM_PROPERTIES
  {
    unsigned int iStreamCount;
    struct PVR_STREAM
    {
      unsigned int iPhysicalId;
      int iCodecType;
      int iCodecId;
      char strLanguage[4];
      int iIdentifier;
      int iFPSScale;
      int iFPSRate;
      int iHeight;
      int iWidth;
      float fAspect;
      int iChannels;
      int iSampleRate;
      int iBlockAlign;
      int iBitRate;
      int iBitsPerSample;
    } stream[20];
  };

  struct DemuxPacket;
}
