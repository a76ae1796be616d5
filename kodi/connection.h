// The Kodi front end's hold on the service client: the sign-in on a thread of its own, what became
// of it, and the tries in the background while the service is out or its catalogue failed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "failure.h"

class TavroTV;

namespace tavro_kodi
{
// What the connection's thread tells the instance.
enum class ConnectionEvent
{
  SignedIn,
  Refused,     // the service's own refusal: only a changed setting can help
  NotSignedIn, // the sign-in failed otherwise: it is tried again
  ServiceOut,  // a request could not reach the service: calls fail at once until it is back
  ServiceBack, // the service can be reached again
  // The first catalogue try after the sign-in has ended, whatever it gave: catalogue calls are
  // answered from now on.
  CatalogueTried,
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

// Whether a sign-in's reason is the service's refusal; any other failure may pass.
bool IsRefusal(tavro::Failure failure);

// The sign-in, made by the connection's own thread, and from then on the background tries, for as
// long as the connection lives, each after a longer wait than the one before, settling at a few
// minutes: the sign-in until it passes or is refused, a connect while the service is known to be
// out, and the catalogue while it has failed. Destroying the connection cuts what its thread
// is doing at once and joins it. Every event comes from that thread.
//
// The start: right after the sign-in, the thread fetches the catalogue, which Kodi asks for at
// once. The calls that come meanwhile wait for what they need (ClientFor), until one deadline
// that startWait after the connection was made ends every such wait; a call never waits for
// the first catalogue's transfer past it.
class Connection
{
public:
  using Report = std::function<void(ConnectionEvent, tavro::Failure)>;

  Connection(std::string login, std::string password, Report report,
             std::chrono::milliseconds startWait = kStartWait);
  // Starts the thread, which signs in; throws std::system_error when it cannot start.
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
  // Whether a catalogue call got no client since this was last asked; asking clears it. Asked
  // when the catalogue can be had again, so that the media center asks again only when a call of
  // its own failed.
  bool CatalogueCallFailed();
  // Tells of a request's reason: one that could not reach the service marks it out.
  void Note(tavro::Failure failure);
  // The catalogue gave no channel: it is fetched again in the background until it does. True the
  // first time after it last answered.
  bool FetchCatalogueAgain();

private:
  void Run();
  // One try of the work that is due; true when it is done.
  bool Try();
  bool TrySignIn();
  bool TryReach();
  bool TryCatalogue();
  void FetchFirstCatalogue();
  // One fetch of the catalogue; true when it holds channels, else why not.
  bool FetchCatalogue(tavro::Failure& failure);
  // Waits the delay of the try that failed; false once the connection is going.
  bool WaitAfter(unsigned failedTries);
  bool HasWork() const; // with m_mutex held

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
  // The start: under way until its first sign-in fails or its first catalogue has been tried.
  std::condition_variable m_started; // told when the start moves on, and when calls leave
  bool m_starting = true;
  bool m_catalogueTried = false;
  bool m_catalogueCallFailed = false;
  unsigned m_calls = 0; // calls inside ClientFor
  std::shared_ptr<TavroTV> m_client;
  std::thread m_thread;
};
} // namespace tavro_kodi
