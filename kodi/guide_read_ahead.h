// The Kodi front end's read-ahead of the guide: the next channels' guides, fetched on threads of
// the instance before Kodi asks, in the order Kodi followed, within bounds of exchanges, memory
// and time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel_list.h"
#include "exchange_budget.h"
#include "failure.h"
#include "guide_order.h"
#include "guide_waiting.h"

class TavroTV;

namespace tavro_kodi
{
// Kodi's guide calls go through Guide. After two calls in the order that Kodi followed in its
// last pass (in the first, the catalogue's), the channels that follow are fetched for the last
// call's window by the read-ahead's threads, and Kodi's later calls are answered from what they
// fetched, cut to each call's window: the programmes that the call's own request would give.
//
// Bounds: at most ExchangeBudget's limit of exchanges in flight, Kodi's own call among them and
// served first; at most WaitingGuides' 20 channels or 16 MiB fetched and not yet taken, each for
// a minute at most. Today's client asks a window's dates one after another, so a call has one
// exchange in flight at a time and takes one slot of the budget (kSlotsPerCall). A refusal or a
// service out of reach stops the read-ahead at once; two calls in order start it again. The
// destructor cuts the exchanges in flight and joins the threads.
class GuideReadAhead
{
public:
  using ClientOf = std::function<std::shared_ptr<TavroTV>()>;
  using Log = std::function<void(const std::string&)>;
  // The exchanges that one fetch ahead takes of the budget, and asks its dates at a time: on k
  // kept connections, k fetches of one date each keep the line full.
  static constexpr unsigned kSlotsPerCall = 1;
  static constexpr size_t kMostAhead = WaitingGuides::kMostChannels;

  // client gives the client to fetch with (none while not signed in or out of reach); log hears
  // a line once a pass, with the share of its calls answered from the read-ahead.
  GuideReadAhead(ClientOf client, Log log);
  ~GuideReadAhead();
  GuideReadAhead(const GuideReadAhead&) = delete;
  GuideReadAhead& operator=(const GuideReadAhead&) = delete;

  // The catalogue as Kodi loaded it: the first pass follows its order, TV before radio.
  void SetCatalogue(const ChannelList& channels);
  // Kodi's call for the channel's guide in the window: from a fetched window that covers it,
  // from the read-ahead's fetch of it under way, or with the client's own request.
  tavro::Outcome<EpgEntryList> Guide(TavroTV& client, int channel, long start, long end);
  // Kodi tunes a channel: for a while the guide keeps to the player's share of exchanges.
  void Playing();

  // What the read-ahead has done so far: for the tests.
  struct Counts
  {
    size_t fetched = 0;  // windows fetched by the read-ahead's threads
    size_t answered = 0; // Kodi's calls answered from them
    size_t asked = 0;    // Kodi's calls
    size_t stopped = 0;  // times a refusal or a service out of reach stopped it
    size_t inFlight = 0; // its fetches under way now
  };
  Counts CountsSoFar() const;

private:
  void NoteCall(int channel, const GuideWindow& window, std::string& logLine);
  void Plan(Clock::time_point now);                         // with m_mutex held
  void Stop();                                              // with m_mutex held
  void Note(tavro::Failure failure, Clock::time_point now); // with m_mutex held
  bool CanStart(Clock::time_point now) const;               // with m_mutex held
  bool StartWorkers();                                      // with m_mutex held
  void Work();
  void Fetch(std::unique_lock<std::mutex>& lock);
  // The pass's line, once, when the last call asked for the order's last channel.
  void EndOfPass(std::string& logLine); // with m_mutex held
  std::string PassLine() const;         // with m_mutex held

  const ClientOf m_client;
  const Log m_log;
  std::atomic<bool> m_halted{false}; // set once: every exchange of the threads ends
  mutable std::mutex m_mutex;        // guards the members below
  std::condition_variable m_changed;
  GuideOrder m_order;
  WaitingGuides m_waiting;
  ExchangeBudget m_budget;
  std::vector<int> m_queue;              // the channels to fetch next, in order
  std::map<int, GuideWindow> m_inFlight; // the read-ahead's fetches under way
  unsigned m_used = 0;                   // slots taken, Kodi's calls' included
  unsigned m_kodiWaiting = 0;            // Kodi's calls that wait for a slot
  bool m_noThreads = false;              // the threads could not start
  size_t m_passAnswered = 0;
  size_t m_passAsked = 0;
  bool m_passLogged = false;
  Counts m_counts;
  std::vector<std::thread> m_threads;
};
} // namespace tavro_kodi
