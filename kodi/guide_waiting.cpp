// The guides fetched before Kodi asked for them, waiting for Kodi's call, within their bounds.
#include "guide_waiting.h"

#include <algorithm>
#include <utility>

namespace tavro_kodi
{
namespace
{
constexpr long long kSecondsPerDay = 86400;

// Counts whole days rounded down: C++ division rounds toward zero, so -1 / 86400 gives 0, and the
// negative remainder moves it to day -1.
long long DayOf(long instant)
{
  const long long day = instant / kSecondsPerDay;
  return instant % kSecondsPerDay < 0 ? day - 1 : day;
}
} // namespace

bool Covers(const GuideWindow& fetched, const GuideWindow& asked)
{
  // The start days must match even when the times nest: a window fetched from 0 to 172800 does not
  // cover a call from 90000, which starts on day 1. An empty or reversed asked window is never
  // covered.
  return DayOf(fetched.start) == DayOf(asked.start) && fetched.start <= asked.start &&
         asked.end <= fetched.end && asked.start < asked.end;
}

// The client's own cut: any second of a programme inside the window.
EpgEntryList CutTo(EpgEntryList programmes, const GuideWindow& window)
{
  programmes.erase(std::remove_if(programmes.begin(), programmes.end(),
                                  [&](const TavroEpgEntry& entry) {
                                    // Both bounds are exclusive: for a window from 100 to 200, a
                                    // programme ending at 100 or starting at 200 goes.
                                    return entry.EndTime <= window.start ||
                                           entry.StartTime >= window.end;
                                  }),
                   programmes.end());
  return programmes;
}

size_t BytesOf(const EpgEntryList& programmes)
{
  size_t bytes = programmes.capacity() * sizeof(TavroEpgEntry);
  for (const TavroEpgEntry& entry : programmes)
    bytes += entry.Title.capacity();
  return bytes;
}

bool WaitingGuides::Put(int channel, const GuideWindow& window, EpgEntryList programmes,
                        Clock::time_point now)
{
  Expire(now);
  const auto old = m_lists.find(channel);
  // The channel's old list goes before the bounds are checked, so it does not count against its
  // successor; it stays gone if that one is refused.
  if (old != m_lists.end())
    Drop(old);
  const size_t bytes = BytesOf(programmes);
  if (m_lists.size() >= kMostChannels || m_bytes + bytes > kMostBytes)
    return false;
  // The size was measured before the move and is kept with the list, so that Drop subtracts
  // exactly what is added here.
  m_lists.emplace(channel, Waiting{window, std::move(programmes), bytes, now});
  m_bytes += bytes;
  return true;
}

std::optional<EpgEntryList> WaitingGuides::Take(int channel, const GuideWindow& asked,
                                                Clock::time_point now)
{
  Expire(now);
  const auto list = m_lists.find(channel);
  if (list == m_lists.end())
    return std::nullopt;
  std::optional<EpgEntryList> taken;
  if (Covers(list->second.window, asked))
    taken = CutTo(std::move(list->second.programmes), asked);
  Drop(list);
  return taken;
}

void WaitingGuides::Expire(Clock::time_point now)
{
  for (auto list = m_lists.begin(); list != m_lists.end();)
  {
    // Taken first, as Drop erases the entry and so invalidates its iterator.
    const auto next = std::next(list);
    if (now - list->second.fetched >= kLife)
      Drop(list);
    list = next;
  }
}

void WaitingGuides::Clear()
{
  m_lists.clear();
  m_bytes = 0;
}

void WaitingGuides::Drop(std::map<int, Waiting>::iterator list)
{
  m_bytes -= list->second.bytes;
  m_lists.erase(list);
}
} // namespace tavro_kodi
