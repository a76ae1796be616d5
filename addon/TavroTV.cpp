// The web API session: signing in and out, and one API call that renews an expired session.
#include "TavroTV.h"

#include <json/value.h>

#include "answer_bounds.h"
#include "json_read.h"
#include "request_text.h"
#include "tavro_answers.h"

TavroTV::TavroTV(const std::string& login, const std::string& password)
    : m_login(login), m_password(password)
{
  if (!Login(m_login, m_password))
    throw AuthFailedException();
}

TavroTV::~TavroTV()
{
  try
  {
    Logout();
  }
  catch (...)
  {
    // Signing out is a courtesy to the service; the host must not see it fail.
  }
}

bool TavroTV::Login(const std::string& login, const std::string& password)
{
  const ParamList params{{"login", login}, {"pass", password}};
  Json::Value root;
  std::optional<tavro::SessionCookie> cookie;
  if (CallApiFunction("login", params, root))
    cookie = tavro::ReadLoginAnswer(root);
  // The cookie and the count change together: a thread that sees the new count also sends the
  // new cookie. A refused sign-in counts too, so the threads that waited for it repeat their
  // calls once, as one thread would, and do not each try again.
  const std::lock_guard<std::mutex> lock(m_sessionMutex);
  ++m_signIns;
  if (!cookie)
    return false;
  m_sessionCookie[cookie->name] = cookie->value;
  return true;
}

void TavroTV::RenewSession(unsigned signInsSent)
{
  // Threads whose requests met the same expiry need one new session, not one each: a service
  // that keeps one session per account ends the first new session at the second sign-in, before
  // its thread has repeated its call. The first thread here signs in; those that met the same
  // expiry wait for that sign-in alone, then find it made since their requests left and only
  // repeat them. A renewal that another expiry needs next does not hold them.
  std::unique_lock<std::mutex> lock(m_sessionMutex);
  m_renewed.wait(lock, [&] { return !m_renewing || m_signIns != signInsSent; });
  if (m_signIns != signInsSent)
    return;
  m_renewing = true;
  lock.unlock();
  // Whatever the sign-in does, throw included, the threads that wait for it are let go after it.
  struct RenewalEnd
  {
    TavroTV& client;
    ~RenewalEnd()
    {
      const std::lock_guard<std::mutex> guard(client.m_sessionMutex);
      client.m_renewing = false;
      client.m_renewed.notify_all();
    }
  } end{*this};
  Login(m_login, m_password);
}

void TavroTV::Logout()
{
  CallApiFunction("logout", ParamList());
}

std::string TavroTV::CallApiFunction(const std::string& name, const ParamList& params)
{
  Json::Value root;
  std::string text;
  CallApiFunction(name, params, root, &text);
  return text;
}

bool TavroTV::CallApiFunction(const std::string& name, const ParamList& params, Json::Value& root,
                              std::string* text)
{
  const std::string url = tavro::BuildApiUrl(name, params);
  const tavro::AnswerBounds& bounds = tavro::BoundsOf(name);
  const Session sent = CurrentSession();
  std::string answer = FetchAnswer(url, sent.cookies, bounds);
  bool parsed = tavro::ParseJson(answer, root);
  // A "login" answer never starts another sign-in, so renewals cannot nest.
  if (name != "login" && parsed && tavro::IsSessionExpiredAnswer(root))
  {
    // The expiry's answer may itself be as large as the bounds let through: it is let go before
    // the repeated answer comes, so that only one answer's tree is ever held.
    root = Json::Value();
    std::string().swap(answer);
    RenewSession(sent.signIns);
    answer = FetchAnswer(url, CurrentSession().cookies, bounds);
    parsed = tavro::ParseJson(answer, root);
  }
  if (text != nullptr)
    *text = std::move(answer);
  return parsed;
}

// An answer past the function's bounds is dropped unparsed, like one that does not parse: on a
// phone, the parse of some megabytes of tiny values would get the media center killed for memory.
std::string TavroTV::FetchAnswer(const std::string& url, const ParamList& cookies,
                                 const tavro::AnswerBounds& bounds) const
{
  std::string answer = SendHttpRequest(url, cookies, bounds);
  if (!tavro::WithinBounds(answer, bounds))
    std::string().swap(answer);
  return answer;
}

TavroTV::Session TavroTV::CurrentSession() const
{
  const std::lock_guard<std::mutex> lock(m_sessionMutex);
  return Session{m_sessionCookie, m_signIns};
}
