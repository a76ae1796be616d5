// The fake service's state: accounts, sessions, scripted answers and the request record.
#include "service_core.h"

#include <json/json.h>

#include <sstream>
#include <stdexcept>

namespace tavro_fake
{

// Decides the fake's answer to a request. Respond records the request, then tries the kind of its
// path, the scripted answers and the built-in service in that order. A scripted answer comes from
// the queue of the request's function first, then from the standing ones. Built-in answers other
// than a sign-in's need a live session, which Login creates and Authenticate finds and counts
// down. One mutex guards this state: apart from the constructor, the public methods here take it,
// and since it is not recursive, the private helpers rely on their caller's lock and must not call
// those methods.
ServiceCore::ServiceCore()
{
  m_accounts["demo"] = "demo";
  SetCatalogue(BuiltInCatalogueJson());
}

Answer ServiceCore::Respond(const Request& request, PathKind kind)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  // Recorded before anything is decided, so Requests and Count also cover redirect loops, unknown
  // paths and refused requests.
  m_requests.push_back(request);
  if (kind == PathKind::Loop)
    return Answer{302, "text/html", "", Fault::RedirectLoop};
  if (kind == PathKind::Outside && IsStreamPath(request.function))
    return Stream(request);
  if (kind == PathKind::Outside)
    return Answer{404, "application/json", ErrorJson(404, "Not found"), Fault::None};
  // The target of a redirect answers normally; it must not redirect again.
  if (auto scripted = Scripted(request, kind == PathKind::Api))
  {
    // A body cut short or held back is that of the answer the service would have given.
    if (scripted->fault == Fault::ResetMidBody || scripted->fault == Fault::Stall ||
        scripted->fault == Fault::Trickle)
      scripted->body = BuiltIn(request).body;
    // LiveSessionOf only looks the session up: unlike Authenticate, it uses up none of the
    // session's requests.
    if (scripted->fault == Fault::RedirectWithSession)
      scripted->body = LiveSessionOf(request);
    // Most scripted answers bypass BuiltIn, so they need no session and use none up. The three
    // faults that borrow its body do run it in full: a login cut short has still created its
    // session.
    return *scripted;
  }
  return BuiltIn(request);
}

// The first answer of the queue that is for the request, else the first "always" answer for it.
std::optional<Answer> ServiceCore::Scripted(const Request& request, bool allowFaults)
{
  auto queue = m_queued.find(request.function);
  if (queue != m_queued.end())
  {
    auto& answers = queue->second;
    const auto now = std::chrono::steady_clock::now();
    for (auto it = answers.begin(); it != answers.end();)
    {
      // An entry passed over here keeps its place in the queue, ready for a later request that it
      // fits.
      if ((it->answer.fault != Fault::None && !allowFaults) || !it->key.Fits(request))
      {
        ++it;
        continue;
      }
      if (it->seconds <= 0)
      {
        Answer answer = it->answer;
        answers.erase(it);
        return answer;
      }
      // The lifetime runs from the first request served, not from Queue. With 5 seconds and a
      // first use at second 10, requests before second 15 get this answer; the first fitting one
      // from then on erases it and looks further down the queue.
      if (!it->firstUse)
        it->firstUse = now;
      if (now - *it->firstUse < std::chrono::seconds(it->seconds))
        return it->answer;
      it = answers.erase(it); // its time is over: the next answer in the queue takes over
    }
  }
  auto always = m_always.find(request.function);
  if (always == m_always.end())
    return std::nullopt;
  // When several keys fit, the one that was set first wins.
  for (const Always& entry : always->second)
    if (entry.key.Fits(request) && (allowFaults || entry.answer.fault == Fault::None))
      return entry.answer;
  return std::nullopt;
}

// The live session id that the request carries under its cookie name; empty when it carries none.
std::string ServiceCore::LiveSessionOf(const Request& request) const
{
  for (const auto& [name, value] : ParseCookies(request.cookie))
  {
    const auto session = m_sessions.find(value);
    if (session != m_sessions.end() && session->second.cookieName == name)
      return value;
  }
  return "";
}

Answer ServiceCore::BuiltIn(const Request& request)
{
  if (request.function == "login")
    return Login(request);
  std::string sid;
  if (!Authenticate(request, sid))
    return Answer{200, "application/json", ErrorJson(11, "Session expired"), Fault::None};
  if (request.function == "logout")
  {
    m_sessions.erase(sid);
    return Answer{200, "application/json", R"({"result":"ok"})", Fault::None};
  }
  if (request.function == "channel_list")
    return ChannelList(sid);
  if (request.function == "epg")
    return Epg(request);
  if (request.function == "get_url")
    return GetUrl(request);
  return Answer{200, "application/json", ErrorJson(1, "Unknown function"), Fault::None};
}

// A request is authenticated when one of its cookies names a live session under the cookie
// name that session was handed out with. Serving it uses up one of the session's requests.
bool ServiceCore::Authenticate(const Request& request, std::string& sid)
{
  if (!request.hasCookieHeader)
    return false;
  for (const auto& [name, value] : ParseCookies(request.cookie))
  {
    auto session = m_sessions.find(value);
    // A cookie that names no session does not end the search, as a later one in the same header
    // may.
    if (session == m_sessions.end() || session->second.cookieName != name)
      continue;
    sid = value;
    // After ExpireSessionsAfter(2), two requests are served and take the count from 2 to 0; the
    // third finds 0, erases the session and gets code 11. Only this way of ending is counted in
    // m_sessionsExpired, not a logout, a replacement or ExpireSessions.
    if (session->second.remaining == 0)
    {
      m_sessions.erase(session);
      ++m_sessionsExpired;
      return false;
    }
    if (session->second.remaining > 0)
      --session->second.remaining;
    return true;
  }
  return false;
}

Answer ServiceCore::Login(const Request& request)
{
  auto account = m_accounts.find(request.Param("login"));
  if (!request.HasParam("login") || !request.HasParam("pass") || account == m_accounts.end() ||
      account->second != request.Param("pass"))
    return Answer{200, "application/json", ErrorJson(12, "Wrong login or password"), Fault::None};
  // Such a service ends every earlier session of the account: a client that signs in twice for
  // one expiry loses the session that it got first.
  if (m_oneSessionPerAccount)
    for (auto session = m_sessions.begin(); session != m_sessions.end();)
      session = session->second.login == account->first ? m_sessions.erase(session) : ++session;
  // Raised before the id is made and never reset, so that ids of the same form differ. The first
  // sign-in uses 1.
  ++m_sessionCounter;
  std::ostringstream sid;
  // For counter 1 the numeric id is 12345678901 and the other one s5eed0001f377a4f: std::hex stays
  // in force for the last number too.
  if (m_numericSessionIds)
    sid << 12345678900ull + m_sessionCounter;
  else
    sid << "s" << std::hex << (0x5eed0000ull + m_sessionCounter) << "f"
        << (m_sessionCounter * 2654435761ull % 0xffffffull);
  // The session keeps the cookie name of this moment, so after SetCookieName it is still found
  // only under its old name.
  m_sessions[sid.str()] = Session{m_cookieName, m_expireAfter, account->first};
  Json::Value root(Json::objectValue);
  root["sid"] = sid.str();
  root["sid_name"] = m_cookieName;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Answer{200, "application/json", Json::writeString(writer, root), Fault::None};
}

void ServiceCore::AddAccount(const std::string& login, const std::string& password)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_accounts[login] = password;
}

void ServiceCore::ClearAccounts()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  // Sessions already handed out stay live, since Authenticate does not look at the accounts.
  m_accounts.clear();
}

void ServiceCore::SetCookieName(const std::string& name)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_cookieName = name;
}

void ServiceCore::HandOutNumericSessionIds(bool on)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_numericSessionIds = on;
}

void ServiceCore::EchoLoginInCatalogue(bool on)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_echoLogin = on;
}

namespace
{
AnswerKey KeyOf(const std::string& text)
{
  AnswerKey key;
  if (!ParseAnswerKey(text, key))
    throw std::invalid_argument("not a function with query values: " + text);
  return key;
}
} // namespace

void ServiceCore::Queue(const std::string& key, Answer answer, int seconds)
{
  // Parsed ahead of the lock and of any change, so a malformed key throws with the queues
  // untouched.
  AnswerKey parsed = KeyOf(key);
  std::lock_guard<std::mutex> lock(m_mutex);
  auto& queue = m_queued[parsed.function];
  queue.push_back(Queued{std::move(parsed), std::move(answer), seconds, std::nullopt});
}

void ServiceCore::SetAlways(const std::string& key, Answer answer)
{
  AnswerKey parsed = KeyOf(key);
  std::lock_guard<std::mutex> lock(m_mutex);
  auto& answers = m_always[parsed.function];
  // An answer for the same values is replaced in place and so keeps its rank among the keys that
  // fit a request.
  for (Always& entry : answers)
    if (entry.key.values == parsed.values)
    {
      entry.answer = std::move(answer);
      return;
    }
  answers.push_back(Always{std::move(parsed), std::move(answer)});
}

void ServiceCore::ClearScripts()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_queued.clear();
  m_always.clear();
}

void ServiceCore::ExpireSessions()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  // The next request with one of these ids is refused with code 11, as its session is no longer
  // found.
  m_sessions.clear();
}

void ServiceCore::ExpireSessionsAfter(int requests)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  // Zero or less becomes -1, no limit, because a stored 0 would mean a session that is used up.
  // The sessions already live get the new allowance in full as well.
  m_expireAfter = requests > 0 ? requests : -1;
  for (auto& session : m_sessions)
    session.second.remaining = m_expireAfter;
}

void ServiceCore::KeepOneSessionPerAccount(bool on)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_oneSessionPerAccount = on;
}

int ServiceCore::SessionsExpired() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_sessionsExpired;
}

int ServiceCore::LiveSessions() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  int live = 0;
  // A session at 0 stays in the map until its next request erases it, but it would serve none, so
  // it does not count as live.
  for (const auto& session : m_sessions)
    live += session.second.remaining != 0 ? 1 : 0;
  return live;
}

std::vector<Request> ServiceCore::Requests() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  // A copy, so the caller can read it without the lock while further requests are recorded.
  return m_requests;
}

int ServiceCore::Count(const std::string& function) const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  int count = 0;
  for (const Request& request : m_requests)
    count += request.function == function ? 1 : 0;
  return count;
}

void ServiceCore::ClearRequests()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_requests.clear();
}

} // namespace tavro_fake
