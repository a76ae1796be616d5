// The Kodi front end's hold on the service client: the sign-in, what became of it, and the
// retries while the service cannot be reached.
#pragma once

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
enum class SignInOutcome
{
  SignedIn,
  Refused,     // the service's own refusal: only a changed setting can help
  Unreachable, // no service answered: try again later
};

// What a sign-in's reason means here: only the service's own refusal is one; a service that could
// not be reached, or that answered something else than its JSON, may answer once the network is
// up.
SignInOutcome OutcomeOf(tavro::Failure failure);

// Signs in at once; once asked to keep trying, while the service cannot be reached, signs in
// again in the background, waiting longer each time, for a bounded number of tries. Tells every
// outcome that changes the state, from the constructor's thread or the retries' thread.
class Connection
{
public:
  using Report = std::function<void(SignInOutcome, tavro::Failure)>;

  Connection(std::string login, std::string password, Report report);
  // Starts the retries when the first sign-in did not reach the service.
  void KeepTrying();
  // Stops the retries and signs out.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The client, or none while not signed in. Holding it keeps it alive.
  std::shared_ptr<TavroTV> Client() const;
  SignInOutcome Outcome() const;

private:
  // One sign-in, and why it failed. Never throws.
  tavro::Outcome<std::unique_ptr<TavroTV>> SignIn() const;
  void Settle(tavro::Outcome<std::unique_ptr<TavroTV>> signIn);
  void Retry();

  const std::string m_login;
  const std::string m_password;
  const Report m_report;
  mutable std::mutex m_mutex; // guards the members below
  std::condition_variable m_wake;
  bool m_stopping = false;
  SignInOutcome m_outcome = SignInOutcome::Unreachable;
  std::shared_ptr<TavroTV> m_client;
  std::thread m_retries;
};
} // namespace tavro_kodi
