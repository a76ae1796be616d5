// The Kodi front end's read-ahead of the guide.
#include "guide_read_ahead.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "TavroTV.h"
#include "catalogue_views.h"
#include "exchange_slots.h"
#include "stop_scope.h"

namespace tavro_kodi
{
namespace
{
// How long a tune counts as a stream playing. Kodi tells an add-on that does not handle the input
// stream nothing more of its player: neither GetSignalStatus nor the stream's pause or end is
// asked. Four hours hold a film or a match, and reach past Kodi's next guide update (every two
// hours by default), which is the pass that would compete with the picture.
constexpr std::chrono::hours kPlayingHold{4};
// How often a thread looks again at a limit that grows back with quiet minutes.
constexpr std::chrono::seconds kLookAgain{1};
} // namespace

GuideReadAhead::GuideReadAhead(ClientOf client, Log log)
    : m_client(std::move(client)), m_log(std::move(log))
{
}

GuideReadAhead::~GuideReadAhead()
{
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_halted = true;
  }
  m_changed.notify_all();
  for (std::thread& thread : m_threads)
    thread.join();
}

void GuideReadAhead::SetCatalogue(const ChannelList& channels)
{
  std::vector<int> order;
  for (const bool radio : {false, true})
    for (const ChannelView& view : ChannelsOf(channels, radio))
      order.push_back(channels[view.position].Id);
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_order.SetCatalogue(std::move(order));
}

void GuideReadAhead::Playing()
{
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_budget.PlayingUntil(Clock::now() + kPlayingHold);
}

GuideReadAhead::Counts GuideReadAhead::CountsSoFar() const
{
  const std::lock_guard<std::mutex> lock(m_mutex);
  Counts counts = m_counts;
  counts.inFlight = m_inFlight.size();
  return counts;
}

tavro::Outcome<EpgEntryList> GuideReadAhead::Guide(TavroTV& client, int channel, long start,
                                                   long end)
{
  const GuideWindow window{start, end};
  std::string logLine;
  std::unique_lock<std::mutex> lock(m_mutex);
  NoteCall(channel, window, logLine);
  // A fetch of the channel under way is waited for: asking again would ask every date twice.
  m_changed.wait(lock,
                 [&]
                 {
                   const auto fetch = m_inFlight.find(channel);
                   return m_halted || fetch == m_inFlight.end() || !Covers(fetch->second, window);
                 });
  std::optional<EpgEntryList> waiting = m_waiting.Take(channel, window, Clock::now());
  if (waiting)
  {
    ++m_counts.answered;
    ++m_passAnswered;
    EndOfPass(logLine);
    Plan(Clock::now());
    lock.unlock();
    m_changed.notify_all();
    if (!logLine.empty())
      m_log(logLine);
    return {std::move(*waiting)};
  }
  // Kodi's own request: it takes the next slot that frees, before any fetch of the read-ahead.
  ++m_kodiWaiting;
  m_changed.wait(lock, [&] { return m_halted || m_used < m_budget.Limit(Clock::now()); });
  --m_kodiWaiting;
  m_used += kSlotsPerCall;
  EndOfPass(logLine);
  lock.unlock();
  m_changed.notify_all(); // the plan made above may be fetched now
  if (!logLine.empty())
    m_log(logLine);
  tavro::Outcome<EpgEntryList> guide{EpgEntryList(), tavro::Failure::Unreachable};
  try
  {
    guide = client.GetEpg(channel, start, end);
  }
  catch (...)
  {
    lock.lock();
    m_used -= kSlotsPerCall;
    lock.unlock();
    m_changed.notify_all();
    throw;
  }
  lock.lock();
  m_used -= kSlotsPerCall;
  Note(guide.failure, Clock::now());
  lock.unlock();
  m_changed.notify_all();
  return guide;
}

void GuideReadAhead::NoteCall(int channel, const GuideWindow& window, std::string& logLine)
{
  ++m_counts.asked;
  if (m_order.Called(channel, window))
  {
    // The pass before ended short of the order's last channel: its line is told now.
    if (!m_passLogged && m_passAsked >= 2)
      logLine = PassLine();
    m_passAnswered = 0;
    m_passAsked = 0;
    m_passLogged = false;
    m_queue.clear(); // planned for the pass before
  }
  ++m_passAsked;
  Plan(Clock::now());
}

void GuideReadAhead::EndOfPass(std::string& logLine)
{
  if (m_order.AtTheEnd() && !m_passLogged)
  {
    m_passLogged = true;
    logLine = PassLine();
  }
}

std::string GuideReadAhead::PassLine() const
{
  char line[160];
  std::snprintf(line, sizeof(line),
                "Kodi's guide pass: %zu of %zu calls answered from the read-ahead (%zu%%)",
                m_passAnswered, m_passAsked, m_passAsked ? m_passAnswered * 100 / m_passAsked : 0);
  return line;
}

void GuideReadAhead::Plan(Clock::time_point now)
{
  m_waiting.Expire(now);
  m_queue.clear();
  for (const int channel : m_order.Next(kMostAhead))
    if (!m_waiting.Holds(channel) && m_inFlight.count(channel) == 0)
      m_queue.push_back(channel);
  if (!m_queue.empty() && m_threads.empty() && !StartWorkers())
    m_queue.clear();
}

bool GuideReadAhead::StartWorkers()
{
  if (m_noThreads)
    return false;
  try
  {
    for (unsigned i = 0; i < ExchangeBudget::kMost; ++i)
      m_threads.emplace_back(&GuideReadAhead::Work, this);
  }
  catch (const std::system_error&)
  {
    m_noThreads = m_threads.empty(); // those that started serve alone
  }
  return !m_threads.empty();
}

// A refusal or an outage: nothing more is fetched, and what waits may be stale.
void GuideReadAhead::Stop()
{
  ++m_counts.stopped;
  m_queue.clear();
  m_waiting.Clear();
  m_order.Interrupt();
}

// The client gives no status beside its reason: an HTTP error is a 429 or a 5xx, which asks for
// fewer requests alike.
void GuideReadAhead::Note(tavro::Failure failure, Clock::time_point now)
{
  switch (failure)
  {
  case tavro::Failure::HttpError:
    m_budget.Throttled(now);
    break;
  case tavro::Failure::Refused:
  case tavro::Failure::Unreachable:
    Stop();
    break;
  default:
    break;
  }
}

bool GuideReadAhead::CanStart(Clock::time_point now) const
{
  return !m_queue.empty() && m_kodiWaiting == 0 && m_used + kSlotsPerCall <= m_budget.Limit(now) &&
         m_waiting.Channels() + m_inFlight.size() < kMostAhead && !m_waiting.Full();
}

void GuideReadAhead::Work()
{
  // Destroying the read-ahead cuts this thread's exchanges at once.
  const tavro::StopScope scope(m_halted);
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_halted)
  {
    if (CanStart(Clock::now()))
      Fetch(lock);
    else if (m_queue.empty())
      m_changed.wait(lock);
    else
      m_changed.wait_for(lock, kLookAgain);
  }
}

// Fetches the next channels one after the other for as long as the bounds let it. Each next fetch
// is under way before Kodi's call that waited for the one before hears of it: that call's next
// call then finds its channel in flight, not about to be.
void GuideReadAhead::Fetch(std::unique_lock<std::mutex>& lock)
{
  for (;;)
  {
    const int channel = m_queue.front();
    m_queue.erase(m_queue.begin());
    const GuideWindow window = m_order.Window();
    m_inFlight[channel] = window;
    m_used += kSlotsPerCall;
    lock.unlock();
    tavro::Outcome<EpgEntryList> guide{EpgEntryList(), tavro::Failure::Unreachable};
    try
    {
      // Each fetch counts as kSlotsPerCall exchanges of the budget, so it asks its dates that
      // many at a time: six fetches on one date each keep six exchanges in flight.
      const tavro::AtOnceScope atOnce(kSlotsPerCall);
      if (const std::shared_ptr<TavroTV> client = m_client())
        guide = client->GetEpg(channel, window.start, window.end);
    }
    catch (...)
    {
      guide.failure = tavro::Failure::PastBounds; // memory, most likely: Kodi's call asks itself
    }
    lock.lock();
    m_used -= kSlotsPerCall;
    m_inFlight.erase(channel);
    const Clock::time_point now = Clock::now();
    if (!m_halted)
    {
      if (guide.failure == tavro::Failure::None && window == m_order.Window())
      {
        ++m_counts.fetched;
        m_waiting.Put(channel, window, std::move(guide.value), now);
      }
      Note(guide.failure, now);
    }
    const bool more = !m_halted && CanStart(now);
    m_changed.notify_all(); // heard once this thread lets the lock go
    if (!more)
      return;
  }
}
} // namespace tavro_kodi
