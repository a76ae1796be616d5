// The web API session: signing in and out, and one API call that renews an expired session.
#include "TavroTV.h"

#include <json/value.h>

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
  if (!CallApiFunction("login", params, root))
    return false;
  const std::optional<tavro::SessionCookie> cookie = tavro::ReadLoginAnswer(root);
  if (!cookie)
    return false;
  const std::lock_guard<std::mutex> lock(m_sessionMutex);
  m_sessionCookie[cookie->name] = cookie->value;
  ++m_signIns;
  return true;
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
  const Session sent = CurrentSession();
  std::string answer = SendHttpRequest(url, sent.cookies);
  bool parsed = tavro::ParseJson(answer, root);
  // A "login" answer never starts another sign-in, so renewals cannot nest.
  if (name != "login" && parsed && tavro::IsSessionExpiredAnswer(root))
  {
    // Threads whose requests met the same expiry need one new session, not one each: a thread
    // that finds the session renewed since its request left only repeats the request.
    if (CurrentSession().signIns == sent.signIns)
      Login(m_login, m_password);
    answer = SendHttpRequest(url, CurrentSession().cookies);
    parsed = tavro::ParseJson(answer, root);
  }
  if (text != nullptr)
    *text = std::move(answer);
  return parsed;
}

TavroTV::Session TavroTV::CurrentSession() const
{
  const std::lock_guard<std::mutex> lock(m_sessionMutex);
  return Session{m_sessionCookie, m_signIns};
}
