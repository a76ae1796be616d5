// The fake service's state and the answers it gives, apart from the HTTP transport.
#pragma once

#include "answer_key.h"
#include "fake_service.h"
#include "live_streams.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace tavro_fake
{

// The guide generator without the catalogue check, for catalogues set from outside.
std::vector<Programme> GeneratedGuideDay(int cid, std::time_t instant, std::time_t anchor,
                                         std::uint64_t seed);

struct Answer
{
  Answer() = default;
  Answer(int status, std::string contentType, std::string body, Fault fault,
         std::shared_ptr<const StreamPlan> live = nullptr)
      : status(status), contentType(std::move(contentType)), body(std::move(body)), fault(fault),
        live(std::move(live))
  {
  }
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  Fault fault = Fault::None;
  std::shared_ptr<const StreamPlan> live; // a live stream, served in place of the body
};

// Where a request target points below the API base path.
enum class PathKind
{
  Api,        // /v2.0/json/<function>
  Redirected, // /v2.0/json/redirected/<function>: the target of a Redirect fault
  Loop,       // /v2.0/json/loop/<function>: redirects to itself
  Outside     // not below the API base path
};

// Fills function, params, query and target fields from a request target in absolute or origin
// form; the cookie fields are the caller's.
PathKind ParseTarget(const std::string& target, Request& request);
// The Cookie header's NAME=VALUE entries, in order.
std::vector<std::pair<std::string, std::string>> ParseCookies(const std::string& header);

std::string ErrorJson(int code, const std::string& message);
// A path of the stream addresses that get_url hands out: /live/<cid>/index.ts.
bool IsStreamPath(const std::string& path);
// What a stream address serves: a short MPEG transport stream of null packets.
Answer StreamAnswer();

class ServiceCore
{
public:
  ServiceCore();

  // Records the request and decides its answer.
  Answer Respond(const Request& request, PathKind kind);

  void AddAccount(const std::string& login, const std::string& password);
  void ClearAccounts();
  void SetCookieName(const std::string& name);
  void HandOutNumericSessionIds(bool on);
  void EchoLoginInCatalogue(bool on);
  // An answer with a lifetime in seconds answers every request that it is for for that long
  // from its first use; one without is used up by one request. `key` is an AnswerKey's text,
  // such as "epg?day=020126"; a malformed one throws std::invalid_argument.
  void Queue(const std::string& key, Answer answer, int seconds = 0);
  // The answer once the queue holds none for a request; one for the same key replaces it.
  void SetAlways(const std::string& key, Answer answer);
  void ClearScripts();
  void ExpireSessions();
  void ExpireSessionsAfter(int requests);
  void KeepOneSessionPerAccount(bool on);
  int LiveSessions() const;
  int SessionsExpired() const;
  void SetCatalogue(std::string json);
  void SetAccountCatalogue(const std::string& login, std::string json);
  void SetGuideAnchor(std::time_t now);
  void SetSeed(std::uint64_t seed);
  void SetGuideDir(std::string dir);
  void SetStreamAddressBytes(std::size_t bytes);
  void SetStream(int cid, StreamPlan plan);
  std::vector<Programme> GuideDay(int cid, std::time_t instant) const;
  std::vector<Request> Requests() const;
  int Count(const std::string& function) const;
  void ClearRequests();

private:
  struct Queued
  {
    AnswerKey key;
    Answer answer;
    int seconds;
    std::optional<std::chrono::steady_clock::time_point> firstUse;
  };
  struct Session
  {
    std::string cookieName;
    int remaining; // authenticated requests left; < 0 means no limit
    std::string login;
  };

  struct Always
  {
    AnswerKey key;
    Answer answer;
  };

  std::optional<Answer> Scripted(const Request& request, bool allowFaults);
  std::string LiveSessionOf(const Request& request) const;
  Answer BuiltIn(const Request& request);
  bool Authenticate(const Request& request, std::string& sid);
  Answer Login(const Request& request);
  Answer ChannelList(const std::string& sid) const;
  Answer Epg(const Request& request) const;
  Answer GetUrl(const Request& request);
  Answer Stream(const Request& request) const;
  std::time_t Anchor() const;
  std::vector<Programme> GuideDayLocked(int cid, std::time_t instant) const;

  mutable std::mutex m_mutex;
  std::map<std::string, std::string> m_accounts;
  std::map<std::string, Session> m_sessions;
  int m_expireAfter = -1;
  int m_sessionsExpired = 0;
  bool m_oneSessionPerAccount = false;
  bool m_numericSessionIds = false;
  bool m_echoLogin = false;
  std::string m_cookieName = "TAVROSID";
  std::uint64_t m_sessionCounter = 0;
  std::uint64_t m_tokenCounter = 0;
  std::map<std::string, std::deque<Queued>> m_queued;
  std::map<std::string, std::vector<Always>> m_always; // per function, in the order set
  std::vector<Request> m_requests;
  std::string m_catalogueJson;
  std::map<std::string, std::string> m_accountCatalogues; // by login
  std::set<int> m_channelIds;
  std::optional<std::time_t> m_anchor;
  std::uint64_t m_seed = kDefaultSeed;
  std::string m_guideDir;
  std::size_t m_streamAddressBytes = 0;
  std::map<int, std::shared_ptr<const StreamPlan>> m_streams;
};

} // namespace tavro_fake
