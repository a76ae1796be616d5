// The Kodi front end's hold on the service client: the sign-in on a thread of its own, what became
// of it, and the tries in the background while the service is out or its catalogue failed.
#pragma once

#include <atomic>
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
  Refused,       // the service's own refusal: only a changed setting can help
  NotSignedIn,   // the sign-in failed otherwise: it is tried again
  ServiceOut,    // a request could not reach the service: calls fail at once until it is back
  ServiceBack,   // the service can be reached again
  CatalogueBack, // the catalogue that had failed holds channels now
};

// Whether a sign-in's reason is the service's refusal; any other failure may pass.
bool IsRefusal(tavro::Failure failure);

// The sign-in, made by the connection's own thread, and from then on the background tries, for as
// long as the connection lives, each after a longer wait than the one before, settling at a few
// minutes: the sign-in until it passes or is refused, a connect while the service is known to be
// out, and the catalogue while it has failed. Destroying the connection cuts what its thread
// is doing at once and joins it. Every event comes from that thread.
class Connection
{
public:
  using Report = std::function<void(ConnectionEvent, tavro::Failure)>;

  Connection(std::string login, std::string password, Report report);
  // Starts the thread, which signs in; throws std::system_error when it cannot start.
  void Start();
  // Cuts the background work and joins the thread, then signs out when it holds a session.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The client; none while not signed in or while the service is known to be out, so that a call
  // fails at once without an exchange. Holding it keeps it alive.
  std::shared_ptr<TavroTV> Client() const;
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
  // Waits the delay of the try that failed; false once the connection is going.
  bool WaitAfter(unsigned failedTries);
  bool HasWork() const; // with m_mutex held

  const std::string m_login;
  const std::string m_password;
  const Report m_report;
  // Set once the connection is going: its thread's exchanges end at once.
  std::atomic<bool> m_stopping{false};
  mutable std::mutex m_mutex; // guards the members below
  std::condition_variable m_wake;
  bool m_refused = false;
  bool m_out = false;
  bool m_catalogueWanted = false;
  std::shared_ptr<TavroTV> m_client;
  std::thread m_thread;
};
} // namespace tavro_kodi
