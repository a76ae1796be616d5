// The Kodi front end's hold on the service client: the sign-in on a thread of its own, what became
// of it, and the tries in the background while the service is out or its catalogue failed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "failure.h"

class TavroTV;

namespace tavro_kodi
{
// What the connection's thread tells the instance. Every event comes from that thread, in the
// order of what it stands for; the last ServiceOut or ServiceBack told is the state that holds.
enum class ConnectionEvent
{
  SignedIn,
  // The service's own refusal, of the first sign-in or of a renewal's: only a changed setting can
  // help, and nothing is tried or sent again until the connection is made anew. Told once.
  Refused,
  NotSignedIn, // the sign-in failed otherwise: it is tried again
  ServiceOut,  // a request could not connect to the service: calls fail at once until it is back
  ServiceBack, // the service can be reached again
  // The first catalogue try after the sign-in has ended, whatever it gave: catalogue calls are
  // answered from now on.
  CatalogueTried,
  // A catalogue try gave no channels, and why (None: the service answered with none); it is
  // tried again in the background until it gives some.
  CatalogueFailed,
  CatalogueBack, // the catalogue that had failed holds channels now
};

// What a call of the media center needs of a start that is under way before it is answered.
enum class Needs
{
  SignIn,    // the sign-in
  Catalogue, // the sign-in, and the first catalogue after it
};

// How long after the connection is made the calls that came during its start may wait for it.
constexpr std::chrono::milliseconds kStartWait{4000};

// The kinds of background try; each has a wait of its own, which grows while its tries fail.
enum class TryKind
{
  SignIn,
  Reach, // a connect while the service is known to be out
  Catalogue,
};

// The wait before a try whose kind has failed that many times in a row: none before the first
// failure, then longer and longer, settling at a few minutes.
std::chrono::seconds RetryWait(unsigned failuresInARow);

// The sign-in, made by the connection's own thread, and from then on the background tries, for as
// long as the connection lives: the sign-in until it passes or is refused, a connect while the
// service is known to be out, and the catalogue until it holds channels, each kind after its own
// wait (RetryWait), which only a try of that kind that passes makes short again. Destroying the
// connection cuts what its thread is doing at once and joins it. Every event comes from that
// thread.
//
// The start: right after the sign-in, the thread fetches the catalogue, which Kodi asks for at
// once. The calls that come meanwhile wait for what they need (ClientFor), until one deadline
// that startWait after the connection was made ends every such wait; a call never waits for
// the first catalogue's transfer past it. The catalogue is fetched on this thread alone.
class Connection
{
public:
  using Report = std::function<void(ConnectionEvent, tavro::Failure)>;

  Connection(std::string login, std::string password, Report report,
             std::chrono::milliseconds startWait = kStartWait);
  // Starts the thread, which signs in; throws std::system_error when it cannot start. Until then
  // the connection sends nothing, and the calls get no client, at once.
  void Start();
  // Cuts the background work and the calls' waits, joins the thread and waits for the calls cut
  // to leave, then signs out when it holds a session.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The client; none while not signed in or while the service is known to be out, so that a call
  // fails at once without an exchange. Holding it keeps it alive.
  std::shared_ptr<TavroTV> Client() const;
  // For a call of the media center: the client once the start's tries that the call needs have
  // ended, or none at the start's deadline; a start that failed ends the wait at once. None also
  // as Client() gives none, and for a catalogue call while its first catalogue is not fetched.
  std::shared_ptr<TavroTV> ClientFor(Needs needs);
  // Why Client() gives none now: Stopped while the connection goes, Refused once the service
  // refused the sign-in, Unreachable while the service is out, NoSession while not signed in yet;
  // None when it gives one.
  tavro::Failure Absence() const;
  // Whether a catalogue call got no client since this was last asked; asking clears it. Asked
  // when the catalogue can be had again, so that the media center asks again only when a call of
  // its own failed.
  bool CatalogueCallFailed();
  // Tells of a call's reason: one that could not connect marks the service out, and the
  // service's refusal (of a renewal's sign-in) ends every try. The thread tells the event.
  void Note(tavro::Failure failure);
  // The system woke from sleep: every kind's wait is short again, and the service is tried at
  // once (a connect, when nothing else is due).
  void Wake();

private:
  // How one kind of try has fared: its failures in a row, and when it may be tried again.
  struct Backoff
  {
    unsigned failures = 0;
    std::chrono::steady_clock::time_point notBefore{};
  };

  void Run();
  // Waits until a try is due and its wait is over, telling what changed meanwhile; none once
  // the connection is going.
  std::optional<TryKind> NextTry();
  // Tells the first change that has not been told yet; true when it told one (m_mutex held,
  // released around the telling).
  bool TellChange(std::unique_lock<std::mutex>& lock);
  std::optional<TryKind> Due() const; // with m_mutex held
  // One try of the kind; true when it passed.
  bool Try(TryKind kind);
  // Sets the kind's next wait after a try (m_mutex held).
  void Fared(TryKind kind, bool passed);
  bool TrySignIn();
  bool TryReach();
  bool TryCatalogue();
  void FetchFirstCatalogue();
  // One fetch of the catalogue; true when it holds channels, else why not (None: an answer
  // without channels).
  bool FetchCatalogue(tavro::Failure& failure);
  // What a try's reason says of the service (m_mutex held).
  void Learn(tavro::Failure failure);

  const std::string m_login;
  const std::string m_password;
  const Report m_report;
  const std::chrono::steady_clock::time_point m_startDeadline;
  // Set once the connection is going: its thread's exchanges end at once.
  std::atomic<bool> m_stopping{false};
  mutable std::mutex m_mutex; // guards the members below
  std::condition_variable m_wake;
  bool m_refused = false;
  bool m_out = false;
  bool m_catalogueWanted = false;
  bool m_reachWanted = false; // a connect after the system woke
  // What the thread has told of the refusal and of the service out, so that it tells each change
  // once and in order.
  bool m_refusalTold = false;
  bool m_outTold = false;
  Backoff m_backoff[3]; // by TryKind
  // The start: under way until its first sign-in fails or its first catalogue has been tried.
  std::condition_variable m_started; // told when the start moves on, and when calls leave
  bool m_running = false;            // the thread was started
  bool m_starting = true;
  bool m_catalogueTried = false;
  bool m_catalogueCallFailed = false;
  unsigned m_calls = 0; // calls inside ClientFor
  std::shared_ptr<TavroTV> m_client;
  std::thread m_thread;
};
} // namespace tavro_kodi
