// Reading a transport stream file's clock, and where a live client joins it.
#include "live_streams.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace tavro_fake
{
namespace
{
constexpr std::size_t kPacket = 188;

// The packet's program clock reference in 27 MHz ticks; false when it carries none.
bool Pcr(const unsigned char* packet, std::uint64_t& ticks)
{
  // The adaptation field must be present, hold at least 7 bytes (one of flags, six of clock) and
  // have its PCR flag set.
  const bool adaptation = (packet[3] & 0x20) != 0;
  if (!adaptation || packet[4] < 7 || (packet[5] & 0x10) == 0)
    return false;
  const unsigned char* p = packet + 6;
  // The base has 33 bits: four whole bytes and the top bit of the fifth.
  const std::uint64_t base = (std::uint64_t(p[0]) << 25) | (std::uint64_t(p[1]) << 17) |
                             (std::uint64_t(p[2]) << 9) | (std::uint64_t(p[3]) << 1) | (p[4] >> 7);
  const std::uint64_t extension = (std::uint64_t(p[4] & 1) << 8) | p[5];
  // The base counts at 90 kHz, 300 ticks of 27 MHz each: a base of 90000 with extension 0 gives
  // 27000000, one second.
  ticks = base * 300 + extension;
  return true;
}
} // namespace

bool LoadClip(const std::string& path, TsClip& clip, std::string& error)
{
  std::ifstream file(path, std::ios::binary);
  if (!file)
  {
    error = "cannot read the stream file " + path;
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  clip.bytes = text.str();
  const std::size_t packets = clip.bytes.size() / kPacket;
  // An incomplete packet at the end is cut off, so offsets can wrap at a packet boundary.
  clip.bytes.resize(packets * kPacket);
  const auto* data = reinterpret_cast<const unsigned char*>(clip.bytes.data());
  // The first and the last clock of the stream's clock PID, and the bytes between them.
  bool first = true;
  unsigned pid = 0;
  std::uint64_t firstTicks = 0, lastTicks = 0;
  std::size_t firstAt = 0, lastAt = 0;
  for (std::size_t i = 0; i < packets; ++i)
  {
    const unsigned char* packet = data + i * kPacket;
    if (packet[0] != 0x47)
    {
      error = path + " is no transport stream: no sync byte at packet " + std::to_string(i);
      return false;
    }
    const unsigned packetPid = ((packet[1] & 0x1f) << 8) | packet[2];
    std::uint64_t ticks = 0;
    // The first PID with a clock is the one followed; another programme's clock may run from a
    // different start.
    if (!Pcr(packet, ticks) || (!first && packetPid != pid))
      continue;
    if (first)
    {
      first = false;
      pid = packetPid;
      firstTicks = ticks;
      firstAt = i;
    }
    lastTicks = ticks;
    lastAt = i;
  }
  // This also catches a file with no clock or a single one, and keeps the division below from a
  // zero span.
  if (lastTicks <= firstTicks)
  {
    error = path + " has no clock that advances (PCR)";
    return false;
  }
  // Clocks 10000 packets and 10 s apart give 1880000 / 10 = 188000 bytes per second.
  clip.bytesPerSecond =
      double(lastAt - firstAt) * kPacket / (double(lastTicks - firstTicks) / 27e6);
  return true;
}

std::size_t JoinOffset(const TsClip& clip, double now)
{
  const double seconds = clip.Seconds();
  // The remainder of now by the clip's length: for a 10 s clip, 1000003 gives 3.
  const double into =
      now - seconds * static_cast<double>(static_cast<std::uint64_t>(now / seconds));
  const std::size_t packets = clip.bytes.size() / kPacket;
  // Rounded down to a packet: 3 s at 188000 bytes per second is packet 3000, offset 564000. The
  // modulo wraps a rounding that lands on the clip's end.
  return static_cast<std::size_t>(into * clip.bytesPerSecond / kPacket) % packets * kPacket;
}

bool StreamChannel(const std::string& path, int& cid)
{
  const std::string prefix = "/live/", suffix = "/index.ts";
  // The length test comes first, as prefix and suffix could otherwise share a slash, as in
  // /live/index.ts.
  if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string id = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  // Nine digits at most fit an int, so stoi cannot throw.
  if (id.empty() || id.size() > 9 || id.find_first_not_of("0123456789") != std::string::npos)
    return false;
  cid = std::stoi(id);
  return true;
}

} // namespace tavro_fake
