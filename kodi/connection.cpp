// The sign-in of the Kodi front end, and its tries in the background while the service is out.
#include "connection.h"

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
// Seconds before each further try: a media box that starts Kodi before its network is up has a
// network within a minute or two; after that a try every few minutes costs the service nothing,
// for as long as the box runs.
constexpr int kRetryDelays[] = {1, 2, 4, 8, 15, 30, 60, 120, 180};
} // namespace

bool IsRefusal(tavro::Failure failure)
{
  return failure == tavro::Failure::Refused;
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
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_started.wait(lock, [this] { return m_calls == 0; });
  }
  // The client, when signed in, signs out on this thread, bounded as any call of Kodi's.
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
  m_started.wait_until(lock, m_startDeadline, [&] { return m_stopping || !m_starting || ready(); });
  std::shared_ptr<TavroTV> client = ready() && !m_out && !m_stopping ? m_client : nullptr;
  if (!client && needs == Needs::Catalogue)
    m_catalogueCallFailed = true;
  if (--m_calls == 0 && m_stopping)
    m_started.notify_all();
  return client;
}

bool Connection::CatalogueCallFailed()
{
  const std::lock_guard<std::mutex> lock(m_mutex);
  return std::exchange(m_catalogueCallFailed, false);
}

void Connection::Note(tavro::Failure failure)
{
  if (failure != tavro::Failure::Unreachable)
    return;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_out || !m_client)
      return;
    m_out = true;
  }
  m_wake.notify_all();
  m_report(ConnectionEvent::ServiceOut, failure);
}

bool Connection::FetchCatalogueAgain()
{
  bool first = false;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    first = !m_catalogueWanted;
    m_catalogueWanted = true;
  }
  m_wake.notify_all();
  return first;
}

bool Connection::HasWork() const
{
  return (!m_client && !m_refused) || m_out || m_catalogueWanted;
}

void Connection::Run()
{
  // Every exchange of this thread, a client's sign-out included, ends once the connection goes:
  // a session that a cut sign-in may have opened is replaced by the next sign-in.
  const tavro::StopScope scope(m_stopping);
  unsigned failedTries = 0;
  for (;;)
  {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || HasWork(); });
      if (m_stopping)
        return;
    }
    if (Try())
      failedTries = 0;
    else if (!WaitAfter(failedTries++))
      return;
  }
}

bool Connection::WaitAfter(unsigned failedTries)
{
  const size_t last = std::size(kRetryDelays) - 1;
  const int delay = kRetryDelays[std::min<size_t>(failedTries, last)];
  std::unique_lock<std::mutex> lock(m_mutex);
  return !m_wake.wait_for(lock, std::chrono::seconds(delay), [this] { return m_stopping.load(); });
}

bool Connection::Try()
{
  bool signedIn = false;
  bool out = false;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    signedIn = m_client != nullptr;
    out = m_out;
  }
  if (!signedIn)
    return TrySignIn();
  if (out)
    return TryReach();
  return TryCatalogue();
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
  const bool refused = IsRefusal(signIn.failure);
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_refused = refused;
    m_client = std::move(signIn.value);
    if (!m_client)
      m_starting = false; // the calls that wait for the start are answered now
  }
  m_started.notify_all();
  if (signIn.failure != tavro::Failure::None)
  {
    m_report(refused ? ConnectionEvent::Refused : ConnectionEvent::NotSignedIn, signIn.failure);
    return refused;
  }
  m_report(ConnectionEvent::SignedIn, signIn.failure);
  FetchFirstCatalogue();
  return true;
}

// No catalogue call of Kodi's has the client before this try has ended, so none waits for it
// behind the client's catalogue lock: those that come meanwhile wait for the try, up to the
// start's deadline, and those after the deadline fail at once.
void Connection::FetchFirstCatalogue()
{
  tavro::Failure failure = tavro::Failure::None;
  FetchCatalogue(failure);
  if (m_stopping)
    return;
  Note(failure);
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_catalogueTried = true;
    m_starting = false;
  }
  m_started.notify_all();
  m_report(ConnectionEvent::CatalogueTried, failure);
}

bool Connection::FetchCatalogue(tavro::Failure& failure)
{
  const std::shared_ptr<TavroTV> client = Client();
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
    return false; // memory, most likely: worth another try
  }
}

bool Connection::TryReach()
{
  if (TavroTV::Reach() != tavro::Failure::None || m_stopping)
    return false;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_out = false;
  }
  m_report(ConnectionEvent::ServiceBack, tavro::Failure::None);
  return true;
}

bool Connection::TryCatalogue()
{
  tavro::Failure failure = tavro::Failure::None;
  const bool filled = FetchCatalogue(failure);
  if (m_stopping)
    return false;
  if (!filled)
  {
    Note(failure);
    return false;
  }
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_catalogueWanted = false;
  }
  m_report(ConnectionEvent::CatalogueBack, tavro::Failure::None);
  return true;
}
} // namespace tavro_kodi
