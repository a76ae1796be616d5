// The guides fetched before Kodi asked for them, waiting for Kodi's call, within their bounds.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>

#include "guide_order.h"
#include "tavro_types.h"

namespace tavro_kodi
{
using Clock = std::chrono::steady_clock;

// Whether the programmes of the fetched window give a call of the asked one the same programmes
// as its own request would: the same UTC start date, so that the same dates are asked and the
// same date before, and a window within the fetched one.
bool Covers(const GuideWindow& fetched, const GuideWindow& asked);
// The programmes that overlap the window, in their order: a window's own cut.
EpgEntryList CutTo(EpgEntryList programmes, const GuideWindow& window);
// What a list of programmes holds in memory, near enough.
size_t BytesOf(const EpgEntryList& programmes);

class WaitingGuides
{
public:
  static constexpr size_t kMostChannels = 20;
  static constexpr size_t kMostBytes = 16 << 20;
  static constexpr std::chrono::seconds kLife{60};

  // Keeps the channel's fetched window until Kodi takes it or its life ends; false, and nothing
  // kept, when it would pass the channels' or the bytes' bound.
  bool Put(int channel, const GuideWindow& window, EpgEntryList programmes, Clock::time_point now);
  // The channel's programmes cut to the asked window, when a list that covers it waits; the list
  // is dropped either way, as Kodi asks for a channel once a pass.
  std::optional<EpgEntryList> Take(int channel, const GuideWindow& asked, Clock::time_point now);
  // Drops the lists that have waited their life out.
  void Expire(Clock::time_point now);
  void Clear();
  bool Holds(int channel) const { return m_lists.count(channel) != 0; }
  size_t Channels() const { return m_lists.size(); }
  size_t Bytes() const { return m_bytes; }
  // Whether another list may be fetched now.
  bool Full() const { return m_lists.size() >= kMostChannels || m_bytes >= kMostBytes; }

private:
  struct Waiting
  {
    GuideWindow window;
    EpgEntryList programmes;
    size_t bytes = 0;
    Clock::time_point fetched;
  };
  void Drop(std::map<int, Waiting>::iterator list);

  std::map<int, Waiting> m_lists;
  size_t m_bytes = 0;
};
} // namespace tavro_kodi
