// The fake's replay mode: a recording made by pvr-host --record, served as the service answered.
#include "replay.h"

#include <httplib.h>

#include <algorithm>
#include <iostream>
#include <optional>

#include "kept_connections.h"
#include "listener_socket.h"
#include "recording_dir.h"
#include "service_core.h"

namespace tavro_fake
{
using tavro_recording::Exchange;

namespace
{
bool IsCredential(const Exchange& request, const std::string& key)
{
  return tavro_recording::IsSignIn(request.function) && (key == "login" || key == "pass");
}

// The function and the parameters in key order, without the sign-in's credentials.
std::string MatchKey(const Exchange& request)
{
  std::map<std::string, std::string> params;
  for (const auto& [key, value] : request.params)
    if (!IsCredential(request, key))
      params.emplace(key, value);
  std::string key = request.function;
  for (const auto& [name, value] : params)
    key += '\n' + name + '=' + value;
  return key;
}

// The names of the cookies that carried a session's stand-in.
std::vector<std::string> SessionCookies(const std::optional<std::string>& header)
{
  std::vector<std::string> names;
  for (const auto& [name, value] : ParseCookies(header.value_or("")))
    if (tavro_recording::IsSessionStandIn(value))
      names.push_back(name);
  return names;
}

// The sessions' stand-ins that the request carries where the service reads a session: in the
// cookies that the recorded exchange carried one in, and in the parameters.
std::vector<std::string> CarriedSessions(const Exchange& recorded, const Exchange& request)
{
  const std::vector<std::string> names = SessionCookies(recorded.cookie);
  std::vector<std::string> carried;
  for (const auto& [name, value] : ParseCookies(request.cookie.value_or("")))
    if (std::find(names.begin(), names.end(), name) != names.end())
      carried.push_back(value);
  for (const auto& [key, value] : request.params)
    carried.push_back(value);
  return carried;
}

// The sessions' stand-ins that the recorded exchange carried, in its cookies or its parameters:
// none when it was made outside a session.
std::vector<std::string> RecordedSessions(const Exchange& recorded)
{
  std::vector<std::string> sessions = CarriedSessions(recorded, recorded);
  sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                [](const std::string& value)
                                { return !tavro_recording::IsSessionStandIn(value); }),
                 sessions.end());
  return sessions;
}

// The stand-in that an answer hands out, a sign-in's; empty when it hands out none.
std::string HandedOut(const Exchange& answer)
{
  const std::string sid = tavro_recording::HandedOutSessionId(answer.body);
  return tavro_recording::IsSessionStandIn(sid) ? sid : "";
}
} // namespace

// A request within a session needs the current one; and a recorded exchange of a session that
// came after it waits for the renewal that the recording made first.
bool Replay::Admits(const std::vector<std::string>& recorded,
                    const std::vector<std::string>& carried) const
{
  if (recorded.empty())
    return true;
  if (m_current.empty() || std::find(carried.begin(), carried.end(), m_current) == carried.end())
    return false;
  const auto current = std::find(m_handedOut.begin(), m_handedOut.end(), m_current);
  return std::none_of(recorded.begin(), recorded.end(),
                      [&](const std::string& session)
                      {
                        const auto at = std::find(m_handedOut.begin(), m_handedOut.end(), session);
                        return at != m_handedOut.end() && at > current;
                      });
}

Replay::Replay(const std::vector<Exchange>& exchanges)
{
  m_expired.status = 200;
  m_expired.contentType = "application/json";
  m_expired.body = ErrorJson(11, "Session expired");
  for (const Exchange& exchange : exchanges)
  {
    m_requests[MatchKey(exchange)].exchanges.push_back(exchange);
    const std::string handed = HandedOut(exchange);
    if (!handed.empty() &&
        std::find(m_handedOut.begin(), m_handedOut.end(), handed) == m_handedOut.end())
      m_handedOut.push_back(handed);
  }
}

const Exchange* Replay::Answer(const Exchange& request)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_requests.find(MatchKey(request));
  if (found == m_requests.end())
    return nullptr;
  Served& served = found->second;
  const Exchange* answer = &served.exchanges[served.next];
  // As the service does, a request within a session is served when it carries the current one,
  // whatever else it carries, and gets code 11 when it carries only one that was replaced. A
  // sign-in needs none, and the session that its answer hands out is the current one from then.
  if (!tavro_recording::IsSignIn(answer->function) &&
      !Admits(RecordedSessions(*answer), CarriedSessions(*answer, request)))
    return &m_expired;
  const std::string handed = HandedOut(*answer);
  m_current = handed.empty() ? m_current : handed;
  if (served.next + 1 < served.exchanges.size())
    ++served.next;
  return answer;
}

std::string RequestText(const Exchange& request)
{
  std::string text = request.function;
  for (const auto& [key, value] : request.params)
    text += " " + key + "=" + (IsCredential(request, key) ? "***" : value);
  return text;
}

int ServeRecording(const std::string& dir, int port, int idleMilliseconds,
                   const sigset_t& stopSignals)
{
  std::vector<Exchange> exchanges;
  std::string error;
  if (!tavro_recording::ReadRecording(dir, exchanges, error) || exchanges.empty())
  {
    std::cerr << "tavro-fake-service: "
              << (error.empty() ? "no recorded exchange in " + dir : error) << std::endl;
    return 2;
  }
  Replay replay(exchanges);
  std::mutex logMutex;
  ConnectionBook connections;
  connections.SetIdleTimeout(idleMilliseconds);
  KeptServer server(connections);
  server.Get(".*",
             [&](const httplib::Request& in, httplib::Response& out)
             {
               Exchange request;
               tavro_recording::ReadTarget(in.target, request);
               if (in.has_header("Cookie"))
                 request.cookie = in.get_header_value("Cookie");
               const Exchange* answer = replay.Answer(request);
               if (replay.IsSessionRefusal(answer))
               {
                 std::lock_guard<std::mutex> lock(logMutex);
                 std::cerr << "tavro-fake-service: without the current session: "
                           << RequestText(request) << std::endl;
               }
               if (answer == nullptr)
               {
                 {
                   std::lock_guard<std::mutex> lock(logMutex);
                   std::cerr << "tavro-fake-service: not in the recording: " << RequestText(request)
                             << std::endl;
                 }
                 out.set_content(ErrorJson(1, "Unknown function"), "application/json");
                 return;
               }
               // An exchange that got no answer gets none again: an empty body.
               out.status = answer->status != 0 ? answer->status : 502;
               if (!answer->location.empty())
                 out.set_header("Location", answer->location);
               out.set_content(answer->body, answer->contentType.empty()
                                                 ? "application/octet-stream"
                                                 : answer->contentType.c_str());
             });
  server.set_socket_options(SetListenerOptions);
  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                              : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0)
  {
    std::cerr << "tavro-fake-service: " << ListenFailure(port) << std::endl;
    return 2;
  }
  std::cout << "port=" << bound << std::endl;
  std::thread thread([&server] { server.listen_after_bind(); });
  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.stop();
  thread.join();
  return 0;
}
} // namespace tavro_fake
