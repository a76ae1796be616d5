// The fake's replay mode: a recording made by pvr-host --record, served as the service answered.
#include "replay.h"

#include <httplib.h>

#include <algorithm>
#include <iostream>
#include <optional>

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
// The names of the cookies that carried the recorded session id's stand-in.
std::vector<std::string> SessionCookies(const std::optional<std::string>& header)
{
  std::vector<std::string> names;
  for (size_t begin = 0; header && begin < header->size();)
  {
    const size_t end = std::min(header->find(';', begin), header->size());
    std::string entry = header->substr(begin, end - begin);
    entry.erase(0, entry.find_first_not_of(' '));
    const size_t equals = entry.find('=');
    if (equals != std::string::npos && entry.substr(equals + 1) == tavro_recording::kSessionMark)
      names.push_back(entry.substr(0, equals));
    begin = end + 1;
  }
  return names;
}

// A sign-in needs no session; any other request needs the one it was recorded with.
bool CarriesItsSession(const Exchange& recorded, const Exchange& request)
{
  if (tavro_recording::IsSignIn(recorded.function))
    return true;
  const std::vector<std::string> sent = SessionCookies(request.cookie);
  for (const std::string& name : SessionCookies(recorded.cookie))
    if (std::find(sent.begin(), sent.end(), name) == sent.end())
      return false;
  return true;
}
} // namespace

Replay::Replay(const std::vector<Exchange>& exchanges)
{
  m_expired.status = 200;
  m_expired.contentType = "application/json";
  m_expired.body = ErrorJson(11, "Session expired");
  for (const Exchange& exchange : exchanges)
    m_requests[MatchKey(exchange)].exchanges.push_back(exchange);
}

const Exchange* Replay::Answer(const Exchange& request)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_requests.find(MatchKey(request));
  if (found == m_requests.end())
    return nullptr;
  Served& served = found->second;
  const Exchange* answer = &served.exchanges[served.next];
  if (!CarriesItsSession(*answer, request))
    return &m_expired;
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

int ServeRecording(const std::string& dir, int port, const sigset_t& stopSignals)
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
  httplib::Server server;
  server.set_keep_alive_max_count(1);
  server.set_read_timeout(2);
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
                 std::cerr << "tavro-fake-service: without the recorded session cookie: "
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
