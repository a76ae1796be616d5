// FakeService's controls: accounts, scripted answers and faults, sessions, data and the log.
#include "fake_service_impl.h"

#include <stdexcept>

namespace tavro_fake
{

// Accounts, sessions, scripts and catalogue data live in the core, so these calls pass straight to
// it without taking Impl's mutex, which guards only the fields declared after it in Impl.
void FakeService::AddAccount(const std::string& login, const std::string& password)
{
  m_impl->core.AddAccount(login, password);
}

void FakeService::ClearAccounts()
{
  m_impl->core.ClearAccounts();
}

void FakeService::SetCookieName(const std::string& name)
{
  m_impl->core.SetCookieName(name);
}

void FakeService::HandOutNumericSessionIds(bool on)
{
  m_impl->core.HandOutNumericSessionIds(on);
}

void FakeService::EchoLoginInCatalogue(bool on)
{
  m_impl->core.EchoLoginInCatalogue(on);
}

// The body and content type come by value and are moved into the Answer, so a large scripted body
// is not copied again here. Fault::None marks it as an ordinary answer.
void FakeService::Script(const std::string& function, std::string body, int status,
                         std::string contentType)
{
  m_impl->core.Queue(function,
                     Answer{status, std::move(contentType), std::move(body), Fault::None});
}

void FakeService::ScriptAlways(const std::string& function, std::string body, int status,
                               std::string contentType)
{
  m_impl->core.SetAlways(function,
                         Answer{status, std::move(contentType), std::move(body), Fault::None});
}

void FakeService::ScriptFault(const std::string& function, Fault fault)
{
  m_impl->core.Queue(function, Answer{200, "application/json", "", fault});
}

void FakeService::ScriptFaultAlways(const std::string& function, Fault fault)
{
  m_impl->core.SetAlways(function, Answer{200, "application/json", "", fault});
}

// Goes into the same queue as Script, with the duration as an extra argument. The seconds come
// second here but last in ScriptFaultFor.
void FakeService::ScriptFor(const std::string& function, int seconds, std::string body, int status,
                            std::string contentType)
{
  m_impl->core.Queue(function, Answer{status, std::move(contentType), std::move(body), Fault::None},
                     seconds);
}

void FakeService::ScriptFaultFor(const std::string& function, Fault fault, int seconds)
{
  m_impl->core.Queue(function, Answer{200, "application/json", "", fault}, seconds);
}

void FakeService::ScriptRedirect(const std::string& function, std::string location)
{
  // A RedirectTo answer carries its target address in the body field, so that field is not page
  // text here.
  m_impl->core.Queue(function, Answer{302, "text/html", std::move(location), Fault::RedirectTo});
}

void FakeService::ClearScripts()
{
  m_impl->core.ClearScripts();
}

void FakeService::SetStallSeconds(int seconds)
{
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  m_impl->stallSeconds = seconds;
}

void FakeService::SetTrickle(int bytes, int milliseconds)
{
  // Both values change under one lock, so a reader holding the mutex never pairs a new size with
  // an old interval. For example, 10 bytes and 500 milliseconds make 20 bytes a second.
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  m_impl->trickleBytes = bytes;
  m_impl->trickleMilliseconds = milliseconds;
}

void FakeService::SetCongestionControl(const std::string& name)
{
  m_impl->congestion = name;
}

// The book raises values below 1 to 1 ms. A new connection still gets at least 1000 ms for its
// first request: with 200 set, only the waits after that one last 200 ms.
void FakeService::SetIdleTimeout(int milliseconds)
{
  m_impl->connections.SetIdleTimeout(milliseconds);
}

// Blocks until each connection it marked has been shut, has gone, or has begun a request that had
// already arrived; in that last case the connection is kept.
void FakeService::CloseIdleConnections()
{
  m_impl->connections.CloseIdle();
}

ConnectionCounts FakeService::Connections() const
{
  return m_impl->connections.Counts();
}

void FakeService::SetDelay(const std::string& function, int milliseconds)
{
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  // Zero or a negative value removes the entry, so the map holds positive delays only.
  if (milliseconds > 0)
    m_impl->delays[function] = milliseconds;
  else
    m_impl->delays.erase(function);
}

void FakeService::ExpireSessions()
{
  m_impl->core.ExpireSessions();
}

void FakeService::ExpireSessionsAfter(int requests)
{
  m_impl->core.ExpireSessionsAfter(requests);
}

void FakeService::KeepOneSessionPerAccount(bool on)
{
  m_impl->core.KeepOneSessionPerAccount(on);
}

int FakeService::SessionsExpired() const
{
  return m_impl->core.SessionsExpired();
}

int FakeService::LiveSessions() const
{
  return m_impl->core.LiveSessions();
}

void FakeService::SetCatalogue(std::string json)
{
  m_impl->core.SetCatalogue(std::move(json));
}

void FakeService::SetAccountCatalogue(const std::string& login, std::string json)
{
  m_impl->core.SetAccountCatalogue(login, std::move(json));
}

void FakeService::SetGuideAnchor(std::time_t now)
{
  m_impl->core.SetGuideAnchor(now);
}

void FakeService::SetSeed(std::uint64_t seed)
{
  m_impl->core.SetSeed(seed);
}

void FakeService::SetGuideDir(std::string dir)
{
  m_impl->core.SetGuideDir(std::move(dir));
}

void FakeService::SetStreamAddressBytes(std::size_t bytes)
{
  m_impl->core.SetStreamAddressBytes(bytes);
}

// The clip is loaded before the core is touched, so a file that fails to load throws and leaves
// the channel's earlier stream as it was.
void FakeService::SetStream(int cid, StreamKind kind, const std::string& file)
{
  StreamPlan plan;
  plan.kind = kind;
  // These two kinds send no clip, so the file argument is ignored for them.
  if (kind != StreamKind::Refused && kind != StreamKind::Missing)
  {
    auto clip = std::make_shared<TsClip>();
    std::string error;
    if (!LoadClip(file, *clip, error))
      throw std::runtime_error(error);
    plan.clip = std::move(clip);
  }
  m_impl->core.SetStream(cid, std::move(plan));
}

std::vector<Programme> FakeService::GuideDay(int cid, std::time_t instant) const
{
  return m_impl->core.GuideDay(cid, instant);
}

void FakeService::SetRequestLog(std::function<void(const Request&, std::size_t)> log)
{
  // The log runs on the service's threads, so whatever it captures must stay valid while it is
  // installed.
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  m_impl->log = std::move(log);
}

std::vector<Request> FakeService::Requests() const
{
  return m_impl->core.Requests();
}

int FakeService::Count(const std::string& function) const
{
  return m_impl->core.Count(function);
}

void FakeService::ClearRequests()
{
  m_impl->core.ClearRequests();
  // This is a separate step from clearing the requests, so clear while no request is arriving if
  // the two must agree. The peak restarts from the requests now in flight, not from zero: with 2
  // being answered it restarts at 2. Connections still open stay in the open count, though
  // accepted returns to 0.
  m_impl->connections.ClearCounts();
}

} // namespace tavro_fake
