// The Kodi front end's hold on the service client: the sign-in, what became of it, and the
// retries while the service cannot be reached.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TavroTV;

namespace tavro_kodi
{
enum class SignInOutcome
{
  SignedIn,
  Refused,     // the service's own refusal: only a changed setting can help
  Unreachable, // no service answered: try again later
};

struct SignInResult
{
  std::unique_ptr<TavroTV> client; // set for SignedIn only
  SignInOutcome outcome = SignInOutcome::Unreachable;
};

// One sign-in, and why it failed. Never throws.
SignInResult SignIn(const std::string& login, const std::string& password);

// Signs in at once; while the service cannot be reached, signs in again in the background,
// waiting longer each time, for a bounded number of tries. Tells every outcome that changes the
// state, from the constructor's thread or the retries' thread.
class Connection
{
public:
  using Report = std::function<void(SignInOutcome)>;

  Connection(std::string login, std::string password, Report report);
  // Stops the retries and signs out.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The client, or none while not signed in. Holding it keeps it alive.
  std::shared_ptr<TavroTV> Client() const;
  SignInOutcome Outcome() const;

private:
  void Settle(SignInResult result);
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
