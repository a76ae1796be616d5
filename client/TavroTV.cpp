// The web API session: signing in and out, and one API call that renews an expired session.
#include "TavroTV.h"

#include <json/value.h>

#include "answer_bounds.h"
#include "api_answer.h"
#include "api_names.h"
#include "json_read.h"
#include "request_text.h"
#include "tavro_answers.h"

using tavro::Failure;

TavroTV::TavroTV(const std::string& login, const std::string& password, NotSignedIn)
    : m_login(login), m_password(password)
{
}

TavroTV::TavroTV(const std::string& login, const std::string& password)
    : TavroTV(login, password, NotSignedIn())
{
  if (Login(m_login, m_password) != Failure::None)
    throw AuthFailedException(); // the client holds no session, so no sign-out follows
}

tavro::Outcome<std::unique_ptr<TavroTV>> TavroTV::SignIn(const std::string& login,
                                                         const std::string& password)
{
  std::unique_ptr<TavroTV> client(new TavroTV(login, password, NotSignedIn()));
  const Failure failure = client->Login(client->m_login, client->m_password);
  if (failure != Failure::None)
    client.reset();
  return {std::move(client), failure};
}

TavroTV::~TavroTV()
{
  try
  {
    // A client whose sign-in failed has no session to end, and a service known to be out would
    // only make the sign-out wait out its bound.
    if (!CurrentSession().cookies.empty() && !m_signOutSkipped.load())
      Logout();
  }
  catch (...)
  {
    // Signing out is a courtesy to the service; the host must not see it fail.
  }
}

Failure TavroTV::Login(const std::string& login, const std::string& password)
{
  const ParamList params{{"login", login}, {"pass", password}};
  const Answer answer = CallApi(tavro::api::kLogin, params);
  std::optional<tavro::SessionCookie> cookie;
  if (answer.parsed)
    cookie = tavro::ReadLoginAnswer(answer.root);
  // The cookie and the count change together: a thread that sees the new count also sends the
  // new cookie. A failed sign-in counts too, so the threads that waited for it repeat their
  // calls once, as one thread would, and do not each try again.
  const std::lock_guard<std::mutex> lock(m_sessionMutex);
  ++m_signIns;
  if (!cookie)
  {
    const Failure failure = answer.failure != Failure::None ? answer.failure : Failure::NoSession;
    // The service's refusal is the client's last sign-in: only a changed login or password,
    // which makes a new client, can pass, and a service may lock an account after a few.
    m_refused = m_refused || failure == Failure::Refused;
    return failure;
  }
  m_sessionCookie[cookie->name] = cookie->value;
  return Failure::None;
}

void TavroTV::RenewSession(unsigned signInsSent)
{
  // Threads whose requests met the same expiry need one new session, not one each: a service
  // that keeps one session per account ends the first new session at the second sign-in, before
  // its thread has repeated its call. The first thread here signs in; those that met the same
  // expiry wait for that sign-in alone, then find it made since their requests left and only
  // repeat them, or, when it was refused, fail as it did. A renewal that another expiry needs
  // next does not hold them.
  std::unique_lock<std::mutex> lock(m_sessionMutex);
  m_renewed.wait(lock, [&] { return !m_renewing || m_signIns != signInsSent; });
  if (m_signIns != signInsSent || m_refused)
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

void TavroTV::SkipSignOut()
{
  m_signOutSkipped.store(true);
}

void TavroTV::Logout()
{
  CallApi(tavro::api::kLogout, ParamList());
}

tavro::Outcome<std::string> TavroTV::CallApiFunction(const std::string& name,
                                                     const ParamList& params)
{
  Answer answer = CallApi(name, params);
  return {std::move(answer.text), answer.failure};
}

namespace
{
// A server error or "too many requests": the service is busy or broken, whatever body came with
// it (a load balancer's JSON, often). Its body is still read as an answer; the reason tells why a
// call that finds nothing in it failed, and a sign-in is tried again later.
bool IsBusyStatus(long status)
{
  return (status >= 500 && status <= 599) || status == 429;
}

bool IsSuccessStatus(long status)
{
  return status >= 200 && status <= 299;
}

// Why an exchange's body is no answer of the service's. A body that parses is read as the
// service's answer whatever its status, and says itself whether it is an error.
Failure ReasonOf(bool parsed, const Json::Value& root, long status, Failure exchange)
{
  if (!parsed)
  {
    if (exchange != Failure::None)
      return exchange;
    return IsSuccessStatus(status) ? Failure::NotServiceJson : Failure::HttpError;
  }
  if (IsBusyStatus(status))
    return Failure::HttpError;
  if (tavro::IsErrorAnswer(root))
    return Failure::ServiceError;
  return Failure::None;
}

// Why a sign-in gave no session. A session is taken from any answer that carries one, whatever
// its status; but only the service's own refusal, whole and with a success status, is a refusal.
// Anything else (an error status whatever its body, as a moved API's "not found" is) may give a
// session when it is tried again, and must not pass for a wrong password.
Failure SignInReasonOf(bool parsed, const Json::Value& root, long status, Failure exchange)
{
  if (parsed && tavro::ReadLoginAnswer(root))
    return Failure::None;
  if (exchange != Failure::None)
    return exchange;
  if (!IsSuccessStatus(status))
    return Failure::HttpError;
  if (!parsed || !root.isObject())
    return Failure::NotServiceJson;
  return tavro::IsRefusalAnswer(root) ? Failure::Refused : Failure::NoSession;
}
} // namespace

TavroTV::Answer TavroTV::CallApi(const std::string& name, const ParamList& params)
{
  // The answer of every call once the service has refused a sign-in: nothing is sent.
  const auto refused = []
  {
    Answer none;
    none.failure = Failure::Refused;
    return none;
  };
  const Session sent = CurrentSession();
  if (sent.refused)
    return refused();
  const std::string url = tavro::BuildApiUrl(name, params);
  const tavro::AnswerBounds& bounds = tavro::BoundsOf(name);
  HttpAnswer exchange = FetchAnswer(url, sent.cookies, bounds);
  Answer answer;
  answer.parsed = tavro::ParseJson(exchange.body, answer.root);
  // A "login" answer never starts another sign-in, so renewals cannot nest.
  if (name != tavro::api::kLogin && answer.parsed && tavro::IsSessionExpiredAnswer(answer.root))
  {
    // The expiry's answer may itself be as large as the bounds let through: it is let go before
    // the repeated answer comes, so that only one answer's tree is ever held.
    answer.root = Json::Value();
    exchange = HttpAnswer();
    RenewSession(sent.signIns);
    const Session renewed = CurrentSession();
    if (renewed.refused) // the call is not repeated with the session that has expired
      return refused();
    exchange = FetchAnswer(url, renewed.cookies, bounds);
    answer.parsed = tavro::ParseJson(exchange.body, answer.root);
  }
  answer.failure =
      name == tavro::api::kLogin
          ? SignInReasonOf(answer.parsed, answer.root, exchange.status, exchange.failure)
          : ReasonOf(answer.parsed, answer.root, exchange.status, exchange.failure);
  answer.text = std::move(exchange.body);
  return answer;
}

// An answer past the function's bounds is dropped unparsed, like one that does not parse: on a
// phone, the parse of some megabytes of tiny values would get the media center killed for memory.
TavroTV::HttpAnswer TavroTV::FetchAnswer(const std::string& url, const ParamList& cookies,
                                         const tavro::AnswerBounds& bounds) const
{
  HttpAnswer answer = SendHttpRequest(url, cookies, bounds);
  if (!tavro::WithinBounds(answer.body, bounds))
  {
    std::string().swap(answer.body);
    answer.failure = Failure::PastBounds;
  }
  return answer;
}

TavroTV::Session TavroTV::CurrentSession() const
{
  const std::lock_guard<std::mutex> lock(m_sessionMutex);
  return Session{m_sessionCookie, m_signIns, m_refused};
}
