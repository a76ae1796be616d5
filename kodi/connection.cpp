// The sign-in of the Kodi front end and its retries while the service cannot be reached.
#include "connection.h"

#include <chrono>

#include "TavroTV.h"

namespace tavro_kodi
{
namespace
{
// Seconds before each further try: a media box that starts Kodi before its network is up has a
// network within a minute or two; one whose service is down for longer gets its channels when
// Kodi restarts the add-on, as a changed setting does. About a quarter of an hour in all.
constexpr int kRetryDelays[] = {1, 2, 4, 8, 15, 30, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60};
} // namespace

SignInOutcome OutcomeOf(tavro::Failure failure)
{
  if (failure == tavro::Failure::None)
    return SignInOutcome::SignedIn;
  return failure == tavro::Failure::Refused ? SignInOutcome::Refused : SignInOutcome::Unreachable;
}

tavro::Outcome<std::unique_ptr<TavroTV>> Connection::SignIn() const
{
  try
  {
    return TavroTV::SignIn(m_login, m_password);
  }
  catch (...)
  {
    return {nullptr, tavro::Failure::Unreachable}; // memory, most likely: worth another try
  }
}

Connection::Connection(std::string login, std::string password, Report report)
    : m_login(std::move(login)), m_password(std::move(password)), m_report(std::move(report))
{
  Settle(SignIn());
}

void Connection::KeepTrying()
{
  if (Outcome() == SignInOutcome::Unreachable && !m_retries.joinable())
    m_retries = std::thread(&Connection::Retry, this);
}

Connection::~Connection()
{
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  if (m_retries.joinable())
    m_retries.join();
}

std::shared_ptr<TavroTV> Connection::Client() const
{
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_client;
}

SignInOutcome Connection::Outcome() const
{
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_outcome;
}

void Connection::Settle(tavro::Outcome<std::unique_ptr<TavroTV>> signIn)
{
  const SignInOutcome outcome = OutcomeOf(signIn.failure);
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping)
      return; // the instance is going: Kodi hears nothing more of it
    m_outcome = outcome;
    m_client = std::move(signIn.value);
  }
  m_report(outcome, signIn.failure);
}

void Connection::Retry()
{
  for (int delay : kRetryDelays)
  {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (m_wake.wait_for(lock, std::chrono::seconds(delay), [this] { return m_stopping; }))
        return;
    }
    tavro::Outcome<std::unique_ptr<TavroTV>> signIn = SignIn();
    if (OutcomeOf(signIn.failure) != SignInOutcome::Unreachable)
      return Settle(std::move(signIn));
  }
}
} // namespace tavro_kodi
