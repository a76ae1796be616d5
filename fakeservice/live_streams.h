// The channels' live streams: transport stream files that the fake serves as a head-end serves a
// channel, from where the clock stands and at the stream's own mux rate.
#pragma once

#include "fake_service.h"

#include <cstddef>
#include <memory>
#include <string>

namespace tavro_fake
{

// A transport stream file held in memory, and the rate that its clock (its PCR) plays it at.
struct TsClip
{
  std::string bytes; // whole packets of 188 bytes
  double bytesPerSecond = 0;
  double Seconds() const { return bytes.size() / bytesPerSecond; }
};

// The file as a clip; false, with the reason, when it is no transport stream whose clock
// advances.
bool LoadClip(const std::string& path, TsClip& clip, std::string& error);

// What a channel's stream address serves, as SetStream set it.
struct StreamPlan
{
  StreamKind kind = StreamKind::Live;
  std::shared_ptr<const TsClip> clip; // every kind but Refused and Missing
};

// How long an Ends stream plays before its answer ends, and a Stalls stream before it sends
// nothing more.
constexpr double kStreamFaultAfterSeconds = 4.0;

// The clip's offset, at a packet's start, that a client joining at the Unix time `now` starts
// from: the clip loops for ever from the epoch on.
std::size_t JoinOffset(const TsClip& clip, double now);

// A channel's id from a stream path, /live/<cid>/index.ts; false when it names none.
bool StreamChannel(const std::string& path, int& cid);

} // namespace tavro_fake
