// The service client's value types: parameters, channels, guide entries and their lists.
#pragma once

#include "channel_list.h"

#include <map>
#include <string>
#include <vector>

// Parameters of one API call, and the session cookies; iterated in byte-wise key order.
typedef std::map<std::string, std::string> ParamList;

// One programme of a channel's guide; times in Unix seconds.
struct TavroEpgEntry
{
  std::string Title;
  int StartTime = 0;
  int EndTime = 0;

  bool operator==(const TavroEpgEntry& other) const
  {
    return Title == other.Title && StartTime == other.StartTime && EndTime == other.EndTime;
  }
};

// In the order of the service's answer: never sorted or de-duplicated.
typedef std::vector<TavroEpgEntry> EpgEntryList;

// What a stream's address tells of the stream besides where it is.
enum class StreamKind
{
  Unnamed,         // nothing: the player finds out by reading the stream's first bytes
  TransportStream, // an MPEG transport stream, as the service's "http/ts" scheme names it
};

// A channel's live stream as the player opens it.
struct StreamAddress
{
  std::string url; // plain HTTP; empty when the service gave none
  StreamKind kind = StreamKind::Unnamed;
};
