// The sign-in of the Kodi front end, and its tries in the background while the service is out or
// its catalogue failed.
#include "connection.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include "TavroTV.h"
#include "stop_scope.h"

namespace tavro_kodi
{
namespace
{
// Seconds before each further try of a kind: a media box that starts Kodi before its network is
// up has a network within a minute or two; after that a try every few minutes costs the service
// nothing, for as long as the box runs.
constexpr int kRetryWaits[] = {1, 2, 4, 8, 15, 30, 60, 120, 180};

// At most 15 characters, which the thread's name may hold besides its terminating zero.
constexpr char kThreadName[] = "tavro-connect";

size_t IndexOf(TryKind kind)
{
  return static_cast<size_t>(kind);
}
} // namespace

std::chrono::seconds RetryWait(unsigned failuresInARow)
{
  if (failuresInARow == 0)
    return std::chrono::seconds(0);
  const size_t last = std::size(kRetryWaits) - 1;
  return std::chrono::seconds(kRetryWaits[std::min<size_t>(failuresInARow - 1, last)]);
}

Connection::Connection(std::string login, std::string password, Report report,
                       std::chrono::milliseconds startWait)
    : m_login(std::move(login)), m_password(std::move(password)), m_report(std::move(report)),
      m_startDeadline(std::chrono::steady_clock::now() + startWait)
{
}

void Connection::Start()
{
  m_thread = std::thread(&Connection::Run, this);
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_running = true;
}

Connection::~Connection()
{
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_started.notify_all();
  if (m_thread.joinable())
    m_thread.join();
  std::unique_lock<std::mutex> lock(m_mutex);
  m_started.wait(lock, [this] { return m_calls == 0; });
  // The client, when signed in, signs out on this thread within the sign-out's own bound; not
  // while the service is known to be out, which would only wait that bound out.
  if (m_client && m_out)
    m_client->SkipSignOut();
}

std::shared_ptr<TavroTV> Connection::Client() const
{
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_out ? nullptr : m_client;
}

std::shared_ptr<TavroTV> Connection::ClientFor(Needs needs)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  const auto ready = [&]
  { return needs == Needs::Catalogue ? m_catalogueTried : m_client != nullptr; };
  ++m_calls;
  m_started.wait_until(lock, m_startDeadline,
                       [&] { return m_stopping || !m_running || !m_starting || ready(); });
  std::shared_ptr<TavroTV> client = ready() && !m_out && !m_stopping ? m_client : nullptr;
  if (!client && needs == Needs::Catalogue)
    m_catalogueCallFailed = true;
  if (--m_calls == 0 && m_stopping)
    m_started.notify_all();
  return client;
}

tavro::Failure Connection::Absence() const
{
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (m_stopping)
    return tavro::Failure::Stopped;
  if (m_refused)
    return tavro::Failure::Refused;
  if (!m_client)
    return tavro::Failure::NoSession;
  return m_out ? tavro::Failure::Unreachable : tavro::Failure::None;
}

bool Connection::CatalogueCallFailed()
{
  const std::lock_guard<std::mutex> lock(m_mutex);
  return std::exchange(m_catalogueCallFailed, false);
}

void Connection::Note(tavro::Failure failure)
{
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    Learn(failure);
  }
  m_wake.notify_all();
}

void Connection::Learn(tavro::Failure failure)
{
  if (failure == tavro::Failure::Refused && m_client)
  {
    // A renewal's sign-in was refused: the client sends nothing more, and no try would help.
    m_refused = true;
    m_client.reset();
    m_starting = false;
    m_started.notify_all();
  }
  else if (failure == tavro::Failure::Unreachable && m_client)
    m_out = true;
}

void Connection::Wake()
{
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (Backoff& backoff : m_backoff)
      backoff = Backoff();
    m_reachWanted = m_client && !m_out;
  }
  m_wake.notify_all();
}

std::optional<TryKind> Connection::Due() const
{
  if (m_refused)
    return std::nullopt;
  if (!m_client)
    return TryKind::SignIn;
  if (m_out || m_reachWanted)
    return TryKind::Reach;
  if (m_catalogueWanted)
    return TryKind::Catalogue;
  return std::nullopt;
}

bool Connection::TellChange(std::unique_lock<std::mutex>& lock)
{
  ConnectionEvent event;
  tavro::Failure failure = tavro::Failure::None;
  if (m_refused && !m_refusalTold)
  {
    m_refusalTold = true;
    event = ConnectionEvent::Refused;
    failure = tavro::Failure::Refused;
  }
  else if (!m_refused && m_out != m_outTold)
  {
    m_outTold = m_out;
    event = m_out ? ConnectionEvent::ServiceOut : ConnectionEvent::ServiceBack;
    failure = m_out ? tavro::Failure::Unreachable : tavro::Failure::None;
  }
  else
    return false;
  lock.unlock();
  m_report(event, failure);
  lock.lock();
  return true;
}

std::optional<TryKind> Connection::NextTry()
{
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;)
  {
    if (m_stopping)
      return std::nullopt;
    if (TellChange(lock))
      continue;
    const std::optional<TryKind> due = Due();
    if (!due)
      m_wake.wait(lock);
    else if (std::chrono::steady_clock::now() < m_backoff[IndexOf(*due)].notBefore)
      m_wake.wait_until(lock, m_backoff[IndexOf(*due)].notBefore);
    else
      return due;
  }
}

void Connection::Run()
{
  pthread_setname_np(pthread_self(), kThreadName);
  // Every exchange of this thread, a client's sign-out included, ends once the connection goes:
  // a session that a cut sign-in may have opened is replaced by the next sign-in.
  const tavro::StopScope scope(m_stopping);
  while (const std::optional<TryKind> kind = NextTry())
  {
    const bool passed = Try(*kind);
    const std::lock_guard<std::mutex> lock(m_mutex);
    Fared(*kind, passed);
  }
}

void Connection::Fared(TryKind kind, bool passed)
{
  Backoff& backoff = m_backoff[IndexOf(kind)];
  if (passed)
    backoff = Backoff();
  else
    backoff.notBefore = std::chrono::steady_clock::now() + RetryWait(++backoff.failures);
}

bool Connection::Try(TryKind kind)
{
  switch (kind)
  {
  case TryKind::SignIn:
    return TrySignIn();
  case TryKind::Reach:
    return TryReach();
  case TryKind::Catalogue:
    return TryCatalogue();
  }
  return false;
}

bool Connection::TrySignIn()
{
  tavro::Outcome<std::unique_ptr<TavroTV>> signIn{nullptr, tavro::Failure::Unreachable};
  try
  {
    signIn = TavroTV::SignIn(m_login, m_password);
  }
  catch (...)
  {
    // memory, most likely: worth another try
  }
  if (m_stopping)
    return false; // what a cut sign-in gave is dropped, its sign-out cut too
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_refused = signIn.failure == tavro::Failure::Refused;
    m_refusalTold = m_refused; // told below
    m_client = std::move(signIn.value);
    if (!m_client)
      m_starting = false; // the calls that wait for the start are answered now
  }
  m_started.notify_all();
  if (signIn.failure == tavro::Failure::Refused)
  {
    m_report(ConnectionEvent::Refused, signIn.failure);
    return true; // nothing is tried again
  }
  if (signIn.failure != tavro::Failure::None)
  {
    m_report(ConnectionEvent::NotSignedIn, signIn.failure);
    return false;
  }
  m_report(ConnectionEvent::SignedIn, signIn.failure);
  FetchFirstCatalogue();
  return true;
}

// No catalogue call of Kodi's has the client before this try has ended: those that come
// meanwhile wait for the try, up to the start's deadline, and those after the deadline fail at
// once. A catalogue that fails is fetched again on this thread alone, after the catalogue's wait.
void Connection::FetchFirstCatalogue()
{
  tavro::Failure failure = tavro::Failure::None;
  const bool filled = FetchCatalogue(failure);
  if (m_stopping)
    return;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    Learn(failure);
    m_catalogueWanted = !filled;
    m_catalogueTried = true;
    m_starting = false;
    Fared(TryKind::Catalogue, filled);
  }
  m_started.notify_all();
  if (!filled && failure != tavro::Failure::Refused) // told as the refusal
    m_report(ConnectionEvent::CatalogueFailed, failure);
  m_report(ConnectionEvent::CatalogueTried, failure);
}

bool Connection::FetchCatalogue(tavro::Failure& failure)
{
  std::shared_ptr<TavroTV> client;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    client = m_client;
  }
  failure = tavro::Failure::Unreachable;
  if (!client)
    return false;
  try
  {
    const tavro::Outcome<const ChannelList&> channels = client->GetChannelList();
    failure = channels.failure;
    return !channels.value.empty();
  }
  catch (...)
  {
    failure = tavro::Failure::None;
    return false; // memory, most likely: worth another try
  }
}

bool Connection::TryReach()
{
  const tavro::Failure failure = TavroTV::Reach();
  if (m_stopping)
    return false;
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_reachWanted = false;
  if (failure != tavro::Failure::None)
  {
    Learn(failure);
    return false;
  }
  m_out = false; // told by the loop, as every change of the service out
  return true;
}

bool Connection::TryCatalogue()
{
  tavro::Failure failure = tavro::Failure::None;
  const bool filled = FetchCatalogue(failure);
  if (m_stopping)
    return false;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    Learn(failure);
    m_catalogueWanted = !filled;
  }
  if (filled)
    m_report(ConnectionEvent::CatalogueBack, failure);
  else if (failure != tavro::Failure::Refused) // told as the refusal
    m_report(ConnectionEvent::CatalogueFailed, failure);
  return filled;
}
} // namespace tavro_kodi
