// FakeService: an in-process stand-in for the Tavro TV web API, served over real HTTP on loopback.
#pragma once

#include "fake_data.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavro_fake
{

// One request as the fake saw it, recorded before it was answered.
struct Request
{
  std::string function;                                    // "login", "channel_list", ...
  std::vector<std::pair<std::string, std::string>> params; // decoded, in the order received
  std::string rawQuery;         // as received, without the '?'; empty if none
  bool hasQuestionMark = false; // the target held a '?'
  std::string target;           // request target as received (absolute or origin form)
  std::string host;             // the Host header: the name (and port) the client asked for
  bool hasCookieHeader = false;
  std::string cookie;      // Cookie header value as received
  bool redirected = false; // reached through one of the fake's own redirects
  std::string Param(const std::string& key) const; // first value or ""
  bool HasParam(const std::string& key) const;
};

// What the fake counts of its connections, since it started or since ClearRequests().
struct ConnectionCounts
{
  int accepted = 0; // connections accepted
  int open = 0;     // connections open now
  // Requests being answered now: from the request read to its answer's last bytes, counted out
  // just before they are sent, so that a client holding a whole answer finds it counted out.
  int inFlight = 0;
  int mostInFlight = 0; // the most requests answered at once
  // The requests on each connection that carried one, in the order the connections came.
  std::vector<int> requestsPerConnection;
};
// The counts as the command's closing line gives them: "connections 2, most requests in flight
// 2, most requests on one connection 5".
std::string ConnectionsLine(const ConnectionCounts& counts);

// Ways of answering a request badly, for the add-on's reliability tests.
enum class Fault
{
  None,
  // Close the connection without sending anything (libcurl: empty reply). A refusal of the
  // connection itself cannot depend on the function, which is known only after the request is
  // read; for that, see StopListening() and UnusedLoopbackPort().
  RefuseConnection,
  ResetMidBody,  // headers with Content-Length, half the body, then a TCP reset
  HttpErrorHtml, // 500 with an HTML page
  // 302 to /v2.0/json/redirected/<function>?<same query>; that request is recorded under the same
  // function with `redirected` set, and answered from scripted bodies or the built-in behaviour
  // (never by a fault).
  Redirect,
  RedirectLoop, // 302 to /v2.0/json/loop/<function>?<query>, which redirects to itself for ever
  // A Redirect whose address carries the request's session id too, as "&sid=<id>" after the
  // query, as some services hand a session on.
  RedirectWithSession,
  RedirectTo, // 302 to the address given to ScriptRedirect
  Stall,      // headers and a few bytes, then silence until SetStallSeconds or Stop()
  // The answer the service would give, a few bytes at a time (SetTrickle), then spaces without
  // end, its length never announced: it ends only when the client hangs up or Stop() comes.
  Trickle,
  HugeBody,       // a 50 MB body, streamed: an answer that every reader takes, padded
  HugeChunkedBody // the same body in chunks, its length never announced
};

// What a channel's stream address serves, beside the null packets of a channel that has none set.
enum class StreamKind
{
  Live,    // a transport stream file as a live channel: from where the clock stands, at its rate
  Refused, // get_url hands out an address on a loopback port that refuses (UnusedLoopbackPort)
  Missing, // the address answers 404
  Ends,    // live for a few seconds, then the answer ends, as a head-end's encoder that failed
  Stalls   // live for a few seconds, then nothing more, the connection held open
};

// The service. Every function but "login" needs a live session cookie; otherwise the answer is
// the code-11 error, as the real service gives once a session has expired. Answers come from, in
// this order: the function's queue of scripted answers and faults, its "always" answer, and the
// built-in behaviour. All methods are thread-safe; the service runs on background threads.
//
// Where a method scripts the answers of a `function`, it may name query values too, as
// "epg?day=020126" or "epg?cid=101&day=020126" (decoded values): the answer is then for the
// requests of the function whose query holds each of them, and the others pass it by.
//
// Connections are kept open between requests, up to 1000 requests each, as a web server keeps
// them; a fault that closes or resets a connection ends it. Up to 64 connections are served at
// once.
class FakeService
{
public:
  FakeService();  // built-in data, default account demo/demo
  ~FakeService(); // stops; never hangs, even with a stalled request open
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  void Start(int port = 0); // 127.0.0.1; 0 picks an ephemeral port
  void Stop();
  int Port() const;
  std::string ProxyUrl() const; // "http://127.0.0.1:PORT", for http_proxy

  // Real refusal: close the listening socket (ending any stall), and listen again on the same
  // port. Connections in between are refused by the system.
  void StopListening();
  void ResumeListening();
  // A port on 127.0.0.1 that refuses connections: held bound, never listening, until the
  // process ends.
  static int UnusedLoopbackPort();
  // A port on 127.0.0.1 that accepts no connection and refuses none: a connect to it hangs until
  // the client gives up, as with a service whose network is gone. The same port for the whole
  // process.
  static int UnansweredLoopbackPort();

  // Adds the account, or gives an existing one a new password, as a change on the service's site
  // does: its live sessions go on until they expire (ExpireSessions).
  void AddAccount(const std::string& login, const std::string& password);
  void ClearAccounts();                        // removes the default account too
  void SetCookieName(const std::string& name); // the sid_name of later logins; default TAVROSID
  // Off by default. When on, later logins hand out session ids of digits only ("12345678901").
  void HandOutNumericSessionIds(bool on);
  // Off by default. When on, the built-in channel_list answer names the session's account, as
  // "login": "<its login>" before the groups.
  void EchoLoginInCatalogue(bool on);

  // Scripted answers, queued per function; each is used up by one request of that function.
  // Scripted answers skip the session check: they are the whole answer.
  void Script(const std::string& function, std::string body, int status = 200,
              std::string contentType = "application/json");
  // The answer to every request of the function once its queue is empty, until ClearScripts().
  void ScriptAlways(const std::string& function, std::string body, int status = 200,
                    std::string contentType = "application/json");
  void ScriptFault(const std::string& function, Fault fault);
  void ScriptFaultAlways(const std::string& function, Fault fault);
  // Queued as the two above, but the answer serves every request of the function for `seconds`
  // from its first use, and only then gives way to the next: a service out for a while.
  void ScriptFor(const std::string& function, int seconds, std::string body, int status,
                 std::string contentType = "application/json");
  void ScriptFaultFor(const std::string& function, Fault fault, int seconds);
  // The next request of the function, to whatever host it went, is redirected to `location`.
  // Requests reach the fake through http_proxy, so any host name in it comes back here.
  void ScriptRedirect(const std::string& function, std::string location);
  void ClearScripts();
  void SetStallSeconds(int seconds); // default 60
  // A trickle sends `bytes` every `milliseconds`; by default 2 bytes a second.
  void SetTrickle(int bytes, int milliseconds);
  // Every later answer of the function, whatever it is, goes out `milliseconds` after its request
  // came (0: at once), as over a slow line; Stop() ends the wait.
  void SetDelay(const std::string& function, int milliseconds);

  // The TCP congestion control of the listening socket, which its connections take (e.g.
  // "cubic"), set at Start(), which throws if the system refuses it; by default the system's.
  void SetCongestionControl(const std::string& name);
  // A kept connection idle this long is closed (default 5000 ms).
  void SetIdleTimeout(int milliseconds);
  // Closes every kept connection that waits for its next request now, before it returns, as a
  // service or a router may close a connection idle for long. New connections are left alone.
  void CloseIdleConnections();
  ConnectionCounts Connections() const;

  void ExpireSessions(); // every live session id becomes invalid
  // From now on a session dies after serving `requests` authenticated requests (counted from this
  // call for live sessions, from the login for new ones). A value <= 0 lifts the limit.
  void ExpireSessionsAfter(int requests);
  // Off by default. When on, the service keeps one session per account, as many IPTV services
  // do: a sign-in ends every earlier session of the same account.
  void KeepOneSessionPerAccount(bool on);
  int LiveSessions() const;
  // How many sessions have died of the ExpireSessionsAfter limit, met by a request since.
  int SessionsExpired() const;

  // Replaces the built-in channel_list answer; get_url and the generated guide then serve the
  // channel ids found in it.
  void SetCatalogue(std::string json);
  // The channel_list answer of the account's sessions alone, in place of the catalogue of the
  // others, as two subscriptions list different channels; get_url serves its channel ids too.
  void SetAccountCatalogue(const std::string& login, std::string json);
  void SetGuideAnchor(std::time_t now); // "today" of the built-in guide; default: the clock
  void SetSeed(std::uint64_t seed);
  void SetGuideDir(std::string dir); // serve epg from DIR/<cid>_<ddmmyy>.json instead
  // The channel's stream, of a transport stream file for every kind but Refused and Missing. A
  // live answer is a chunked one of no end: the clip loops from the Unix epoch on, and a client
  // joins it where the clock stands (the clip's time is the wall clock modulo its length), at
  // the rate of the clip's own clock. A Refused channel's address names 127.0.0.1 by its
  // number, so that a client can pass the proxy by for it alone (no_proxy); reached through
  // the proxy anyway, its path answers 502, as a proxy that cannot connect does. A channel
  // without a stream set serves a second of null packets. Throws std::runtime_error for a file
  // that is no transport stream with a clock.
  void SetStream(int cid, StreamKind kind, const std::string& file = "");
  // get_url's addresses, their player options aside, padded in their token to `bytes` (0: none).
  void SetStreamAddressBytes(std::size_t bytes);

  // The built-in guide day as this service serves it (anchor and seed applied).
  std::vector<Programme> GuideDay(int cid, std::time_t instant) const;

  // Called on the service's threads for every request, with the size of its answer in bytes.
  void SetRequestLog(std::function<void(const Request&, std::size_t)> log);

  std::vector<Request> Requests() const;
  int Count(const std::string& function) const;
  void ClearRequests(); // and the connection counts

  struct Impl;

private:
  std::unique_ptr<Impl> m_impl;
};

} // namespace tavro_fake
