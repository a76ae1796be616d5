// tavro-fake-service: the fake Tavro TV service as a command, for the demo and
// for scripts.
#include "answer_key.h"
#include "data_files.h"
#include "fake_service.h"
#include "listener_socket.h"
#include "replay.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace
{

// The limits and defaults told here are set in Options and checked in ParseOptions and its
// helpers, so a change to one needs the other.
const char* kUsage =
    "usage: tavro-fake-service [--port N] [--bind 127.0.0.1] [--catalogue FILE] [--guide DIR]\n"
    "                          [--account LOGIN:PASSWORD]... [--account-catalogue LOGIN:FILE]...\n"
    "                          [--seed N] [--expire-after N]\n"
    "                          [--anchor UNIXTIME] [--cookie-name NAME]\n"
    "                          [--one-session-per-account]\n"
    "                          [--fail FUNCTION[?NAME=VALUE[&NAME=VALUE]...]:ANSWER[:LIMIT]]...\n"
    "                          [--trickle BYTES:MILLISECONDS] [--stream-address-bytes N]\n"
    "                          [--new-password LOGIN:PASSWORD]... [--idle-close MILLISECONDS]\n"
    "                          [--delay FUNCTION:MILLISECONDS]...\n"
    "                          [--stream CID:KIND[:FILE]]... [--tcp-congestion NAME]\n"
    "       tavro-fake-service [--port N] [--idle-close MILLISECONDS] --replay DIR\n"
    "                          (serves a recording of pvr-host --record)\n"
    "  --port N                    0 (the default) picks a free port; a port in use is refused\n"
    "  --catalogue FILE            the channel_list answer, served as it is: a JSON object whose\n"
    "                              \"groups\" is an array of groups, each with its channels\n"
    "                              (is_video 1 a TV channel, else radio; \"icon\" the path of\n"
    "                              its image below the site's address may follow):\n"
    "      "
    "{\"groups\":[{\"name\":\"News\",\"channels\":[{\"id\":\"101\",\"name\":\"One\",\"is_video\":1}"
    "]}]}\n"
    "  --account-catalogue LOGIN:FILE  the channel_list answer of that account's sessions, in "
    "place\n"
    "                              of --catalogue's, as two subscriptions list different channels\n"
    "  --guide DIR                 the guide in place of the built-in one: a file CID_DDMMYY.json\n"
    "                              per channel and UTC date (e.g. 101_050314.json), the epg\n"
    "                              answer served as it is; a day without its file has none:\n"
    "      {\"epg\":[{\"progname\":\"News\",\"ut_start\":1394006400,\"ut_end\":1394008200}]}\n"
    "  --expire-after N            a session dies after N authenticated requests (0: never)\n"
    "  --one-session-per-account   a sign-in ends every earlier session of the same account,\n"
    "                              as many IPTV services do (default: sessions live side by "
    "side)\n"
    "  --fail FUNCTION:ANSWER[:LIMIT]  answers the function (login, channel_list, epg, get_url)\n"
    "                              badly: ANSWER is close (no reply), reset (half the answer,\n"
    "                              then a reset), html500 (an HTML error page), stall, trickle,\n"
    "                              or a status of 429, 500, 502, 503 or 504 with a JSON body\n"
    "                              such as {\"message\":\"Service Unavailable\"}; or, with\n"
    "                              status 200, error (the service's error object, code 404) or\n"
    "                              empty (the object {}, which holds nothing asked for). LIMIT\n"
    "                              is N (the next N requests) or Ns (every request for N\n"
    "                              seconds from the first); the function's failures take turns\n"
    "                              in the order given, and one without a limit answers once\n"
    "                              those are over, for ever.\n"
    "                              FUNCTION?NAME=VALUE fails only the requests whose query holds\n"
    "                              the value, the others pass it by; quote the & of two values:\n"
    "                              --fail epg?day=030126:close\n"
    "                              --fail 'epg?cid=101&day=020126:503:1'\n"
    "  --trickle BYTES:MILLISECONDS  a trickle's pace (default 2:1000): faster than a client's\n"
    "                              rule on a stalled transfer, it lasts to the call's own bound\n"
    "  --delay FUNCTION:MILLISECONDS  every answer of the function goes out that long (at most\n"
    "                              60000) after its request came, as over a slow line\n"
    "  --tcp-congestion NAME       the TCP congestion control of the listening socket, which its\n"
    "                              connections take (e.g. cubic, reno, bbr; default: the\n"
    "                              system's net.ipv4.tcp_congestion_control); one the system\n"
    "                              refuses is a bad option\n"
    "  --stream-address-bytes N    get_url's addresses, their player options aside, padded in\n"
    "                              their token to N bytes\n"
    "  --stream CID:KIND[:FILE]    what the channel's stream address serves (default: a second\n"
    "                              of null packets): live:FILE the transport stream FILE as a\n"
    "                              live channel, joined where the clock stands (the file loops\n"
    "                              from the Unix epoch on) and sent at the rate of its own clock;\n"
    "                              ends:FILE the same for 4 s, then the answer ends; stalls:FILE\n"
    "                              the same for 4 s, then nothing, the connection held; refused\n"
    "                              an address of 127.0.0.1 on a port that refuses, for no_proxy\n"
    "                              (through the proxy, 502); 404 an address that answers 404\n"
    "  --new-password LOGIN:PASSWORD  on SIGUSR1, the account takes the password and every\n"
    "                              session expires, as a change on the service's site does;\n"
    "                              then it writes the line \"passwords changed\"\n"
    "  --idle-close MILLISECONDS   a connection is kept for the next request, up to 1000 of them,\n"
    "                              and closed once idle this long (default 5000); close and reset\n"
    "                              end it. Up to 64 connections are served at once\n"
    "The first line of output is port=N. SIGINT or SIGTERM stops it, and it writes a line per\n"
    "request to stderr, then the count per function and a line of the connections, e.g.\n"
    "\"connections 2, most requests in flight 2, most requests on one connection 5\". Exit\n"
    "status: 0 stopped; 2 a bad option or file, or a port it cannot listen on.\n";

// One --fail option.
struct Failure
{
  std::string key; // the function, and the query values of the requests it fails if any
  tavro_fake::Fault fault = tavro_fake::Fault::None;
  int status = 200; // with no fault: this status and a JSON body naming it
  std::string body; // with no fault: this body with status 200, when not empty
  int requests = 0; // the next N requests; 0 with seconds 0: every request, for ever
  // ParseFailure sets at most one of requests and seconds; AddFailure relies on that, as it queues
  // by requests even after a failure timed in seconds.
  int seconds = 0;
};

// What the command line asked for. The initial values stand for options not given, and Configure
// reads several of them as "leave the service as it is": an empty name or path, an empty list, an
// anchor of 0.
struct Options
{
  int port = 0;
  std::string catalogue;
  std::string guideDir;
  // Login and password. Once one is given, the accounts the service starts with are cleared, so
  // the list is then complete.
  std::vector<std::pair<std::string, std::string>> accounts;
  std::vector<std::pair<std::string, std::string>> newPasswords;      // taken on SIGUSR1
  std::vector<std::pair<std::string, std::string>> accountCatalogues; // login, file
  std::uint64_t seed = tavro_fake::kDefaultSeed;
  int expireAfter = 0;
  // Unix time; 0 means not given, so the epoch itself cannot be chosen as the anchor.
  long long anchor = 0;
  std::string cookieName;
  // When set, main serves the recording and builds no FakeService, so of the other options just
  // the port and the idle time-out are used.
  std::string replayDir;
  bool oneSessionPerAccount = false;
  std::vector<Failure> failures;
  // At most 1 << 20, checked as it is parsed, so the later cast to size_t loses nothing.
  long long streamAddressBytes = 0;
  int trickleBytes = 2;
  int trickleMilliseconds = 1000;
  int idleMilliseconds = 5000;
  std::map<std::string, int> delays; // milliseconds, by function
  struct Stream
  {
    int cid;
    tavro_fake::StreamKind kind;
    // Empty for the refused and 404 kinds, and not empty for the others; ParseStream sees to both.
    std::string file;
  };
  std::vector<Stream> streams;
  std::string congestion; // the listening socket's; empty: the system's
};

// The KIND words of --stream. A new kind that takes no file must also be named in ParseStream,
// which otherwise asks for one.
const std::map<std::string, tavro_fake::StreamKind> kStreamKinds = {
    {"live", tavro_fake::StreamKind::Live},
    {"refused", tavro_fake::StreamKind::Refused},
    {"404", tavro_fake::StreamKind::Missing},
    {"ends", tavro_fake::StreamKind::Ends},
    {"stalls", tavro_fake::StreamKind::Stalls}};

// ParseFailure looks an ANSWER up here first, then among the fixed bodies, then among the
// statuses, so a word must stand in one table alone. A fault found here leaves the failure's
// status and body at their initial values, and AddFailure does not read them.
const std::map<std::string, tavro_fake::Fault> kFailureFaults = {
    {"close", tavro_fake::Fault::RefuseConnection},
    {"reset", tavro_fake::Fault::ResetMidBody},
    {"html500", tavro_fake::Fault::HttpErrorHtml},
    {"stall", tavro_fake::Fault::Stall},
    {"trickle", tavro_fake::Fault::Trickle}};
// Answers of status 200 that the service could give and that hold nothing that was asked for.
const std::map<std::string, std::string> kFailureBodies = {
    {"error", R"({"error":{"code":404,"message":"Not found"}})"}, {"empty", "{}"}};
// What load balancers and gateways put in the JSON body of their own error
// answers.
const std::map<int, std::string> kFailureStatuses = {{429, "Too Many Requests"},
                                                     {500, "Internal Server Error"},
                                                     {502, "Bad Gateway"},
                                                     {503, "Service Unavailable"},
                                                     {504, "Gateway Timeout"}};

// True when the whole text is one number that fits. Reading must end at the end of the text, so
// "12x" and "12 " are refused, as are an empty text and one that overflows; "-5" is accepted, so
// callers check the range themselves. On false the value may have been changed and must not be
// used.
bool ParseNumber(const std::string& text, long long& value)
{
  std::istringstream in(text);
  return static_cast<bool>(in >> value) && in.eof();
}

// Reads FUNCTION[?QUERY]:ANSWER[:LIMIT]. The text "epg?cid=101:503:1" splits at its first two
// colons into the key "epg?cid=101", the answer "503" and the limit "1", giving status 503 for one
// request. On false the failure may be half filled, and ParseOptions drops it.
bool ParseFailure(const std::string& text, Failure& failure)
{
  const auto first = text.find(':');
  tavro_fake::AnswerKey key;
  if (first == std::string::npos || !tavro_fake::ParseAnswerKey(text.substr(0, first), key))
    return false;
  const auto second = text.find(':', first + 1);
  failure.key = text.substr(0, first);
  // Without a second colon the count comes out larger than what is left of the text, and substr
  // then stops at its end.
  const std::string answer = text.substr(first + 1, second - first - 1);
  long long number = 0;
  // The tables of words are tried before the number, so the parse of a word such as "close" is not
  // reached. A number counts as an answer when its status has a message in kFailureStatuses: 503
  // passes, 404 does not.
  if (kFailureFaults.count(answer))
    failure.fault = kFailureFaults.at(answer);
  else if (kFailureBodies.count(answer))
    failure.body = kFailureBodies.at(answer);
  else if (ParseNumber(answer, number) && kFailureStatuses.count(static_cast<int>(number)))
    failure.status = static_cast<int>(number);
  else
    return false;
  // No limit leaves requests and seconds both 0, which AddFailure takes as every request, for
  // ever.
  if (second == std::string::npos)
    return true;
  std::string limit = text.substr(second + 1);
  // A trailing s turns the limit into seconds: "30s" becomes 30 seconds, "30" the next 30
  // requests. A lone "s" leaves an empty text, which ParseNumber refuses.
  const bool seconds = !limit.empty() && limit.back() == 's';
  if (seconds)
    limit.pop_back();
  // Zero is refused because it would mean "for ever" further on. The upper bound also limits the
  // work of AddFailure, which makes one call per request.
  if (!ParseNumber(limit, number) || number < 1 || number > 100000)
    return false;
  (seconds ? failure.seconds : failure.requests) = static_cast<int>(number);
  return true;
}

// Reads BYTES:MILLISECONDS, e.g. "2:1000". Both numbers are checked before either is stored, so a
// refused text leaves the pace as it was. Neither may be 0.
bool ParsePace(const std::string& text, Options& options)
{
  const auto colon = text.find(':');
  long long bytes = 0, milliseconds = 0;
  if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), bytes) ||
      !ParseNumber(text.substr(colon + 1), milliseconds) || bytes < 1 || bytes > 65536 ||
      milliseconds < 1 || milliseconds > 60000)
    return false;
  options.trickleBytes = static_cast<int>(bytes);
  options.trickleMilliseconds = static_cast<int>(milliseconds);
  return true;
}

// Reads FUNCTION:MILLISECONDS, e.g. "epg:250". The function must not be empty, and the delay is
// from 1 to 60000. Given twice for one function, the later delay replaces the earlier.
bool ParseDelay(const std::string& text, Options& options)
{
  const auto colon = text.find(':');
  long long milliseconds = 0;
  if (colon == std::string::npos || colon == 0 ||
      !ParseNumber(text.substr(colon + 1), milliseconds) || milliseconds < 1 ||
      milliseconds > 60000)
    return false;
  options.delays[text.substr(0, colon)] = static_cast<int>(milliseconds);
  return true;
}

// CID:KIND[:FILE]; a FILE for every kind but refused and 404, which take none.
bool ParseStream(const std::string& text, Options& options)
{
  const auto first = text.find(':');
  long long cid = 0;
  // At most nine digits, the same bound that StreamChannel puts on the id in a stream's path, so
  // each id accepted here can be asked for there.
  if (first == std::string::npos || !ParseNumber(text.substr(0, first), cid) || cid < 0 ||
      cid > 999999999)
    return false;
  const auto second = text.find(':', first + 1);
  const std::string kind = text.substr(first + 1, second - first - 1);
  // Everything after the second colon is the file, so a path may hold colons itself.
  const std::string file = second == std::string::npos ? "" : text.substr(second + 1);
  const auto known = kStreamKinds.find(kind);
  if (known == kStreamKinds.end())
    return false;
  const bool fileless = known->second == tavro_fake::StreamKind::Refused ||
                        known->second == tavro_fake::StreamKind::Missing;
  // A second colon must be there exactly when the kind takes a file. So "101:404" passes, while
  // "101:404:" and "101:live" are refused, and so is "101:live:", whose file is empty.
  if (fileless != (second == std::string::npos) || (!fileless && file.empty()))
    return false;
  // Streams are kept in the order given, and Configure sets them in that order.
  options.streams.push_back({static_cast<int>(cid), known->second, file});
  return true;
}

// Returns false so that a caller can write the message and give up in one statement; main then
// exits with status 2.
bool Fail(const std::string& message)
{
  std::cerr << "tavro-fake-service: " << message << "\n";
  return false;
}

// The flags that take a value. ParseOptions looks here before it reads the value, so a new option
// needs both an entry here and a branch there: without the entry it is told to be unknown, without
// the branch to be bad.
const std::set<std::string> kValueOptions = {"--port",
                                             "--bind",
                                             "--catalogue",
                                             "--guide",
                                             "--account",
                                             "--seed",
                                             "--anchor",
                                             "--replay",
                                             "--expire-after",
                                             "--cookie-name",
                                             "--fail",
                                             "--stream-address-bytes",
                                             "--trickle",
                                             "--new-password",
                                             "--idle-close",
                                             "--delay",
                                             "--account-catalogue",
                                             "--stream",
                                             "--tcp-congestion"};

// Goes through the arguments from left to right and stops at the first it cannot take, with its
// message written. The options may then be partly filled, so the caller must not use them. A
// repeated option replaces its earlier value, or adds to its list where the option may be given
// several times.
bool ParseOptions(int argc, char** argv, Options& options)
{
  for (int i = 1; i < argc; ++i)
  {
    const std::string flag = argv[i];
    // The one flag without a value is handled before the lookup, so that the argument after it is
    // read as a flag of its own.
    if (flag == "--one-session-per-account")
    {
      options.oneSessionPerAccount = true;
      continue;
    }
    // Text that starts with a dash is told to be an option, anything else a stray argument.
    if (kValueOptions.count(flag) == 0)
      return Fail((flag.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + flag +
                  " (--help lists the options)");
    if (i + 1 >= argc)
      return Fail("missing value after " + flag);
    // The next argument is the value whatever it looks like, which lets "--anchor -5" through as a
    // negative time. Advancing i here keeps the loop from reading it as a flag.
    const std::string value = argv[++i];
    long long number = 0;
    // Parsed once for all the numeric options; for a value that is text, numeric is false and
    // number is not used.
    const bool numeric = ParseNumber(value, number);
    Failure failure;
    // Each branch tests the flag together with its value, so a value out of range matches none and
    // falls to the last else, which reports it. The order matters for --bind: any other address is
    // refused first, and the branch after it accepts the loopback one with nothing to store.
    // Logins are split at the first colon, so "ann:a:b" is the login "ann" with the password
    // "a:b". When that colon is missing, the message says so in place of the value, which could be
    // a password.
    if (flag == "--port" && numeric && number >= 0 && number < 65536)
      options.port = static_cast<int>(number);
    else if (flag == "--bind" && value != "127.0.0.1")
      return Fail("only 127.0.0.1 can be bound: the fake serves loopback only");
    else if (flag == "--bind")
      continue;
    else if (flag == "--catalogue")
      options.catalogue = value;
    else if (flag == "--guide")
      options.guideDir = value;
    else if ((flag == "--account" || flag == "--new-password" || flag == "--account-catalogue") &&
             value.find(':') != std::string::npos)
      (flag == "--account"        ? options.accounts
       : flag == "--new-password" ? options.newPasswords
                                  : options.accountCatalogues)
          .emplace_back(value.substr(0, value.find(':')), value.substr(value.find(':') + 1));
    else if (flag == "--seed" && numeric && number >= 0)
      options.seed = static_cast<std::uint64_t>(number);
    else if (flag == "--expire-after" && numeric && number >= 0)
      options.expireAfter = static_cast<int>(number);
    else if (flag == "--anchor" && numeric)
      options.anchor = number;
    else if (flag == "--replay" && !value.empty())
      options.replayDir = value;
    else if (flag == "--cookie-name" && !value.empty())
      options.cookieName = value;
    else if (flag == "--fail" && ParseFailure(value, failure))
      options.failures.push_back(failure);
    else if (flag == "--trickle" && ParsePace(value, options))
      continue;
    else if (flag == "--delay" && ParseDelay(value, options))
      continue;
    else if (flag == "--stream" && ParseStream(value, options))
      continue;
    else if (flag == "--stream-address-bytes" && numeric && number >= 0 && number <= 1 << 20)
      options.streamAddressBytes = number;
    else if (flag == "--tcp-congestion" && !value.empty())
      options.congestion = value;
    else if (flag == "--idle-close" && numeric && number >= 1 && number <= 3600000)
      options.idleMilliseconds = static_cast<int>(number);
    else
      return Fail("bad option " + flag + " " +
                  (flag == "--account" || flag == "--new-password" || flag == "--account-catalogue"
                       ? "(no colon)"
                       : value));
  }
  return true;
}

// The cookie names a request carried; their values are session ids and stay out
// of the log.
std::string CookieNames(const tavro_fake::Request& request)
{
  // A dash tells a request without the header from one whose header holds no cookie, logged as
  // "(empty)".
  if (!request.hasCookieHeader)
    return "-";
  std::string names;
  std::istringstream in(request.cookie);
  std::string entry;
  while (std::getline(in, entry, ';'))
  {
    const auto first = entry.find_first_not_of(' ');
    if (first == std::string::npos)
      continue;
    // Takes the text from the first non-space up to the equals sign and joins with commas:
    // "sid=abc; theme=dark" gives "sid,theme".
    names += (names.empty() ? "" : ",") + entry.substr(first, entry.find('=') - first);
  }
  return names.empty() ? "(empty)" : names;
}

// Handed to the service as its request log in Configure. It may be called from several worker
// threads at once, so the line is put together first and the lock held just for writing it, which
// keeps lines whole without making threads wait for each other's formatting.
void LogRequest(const tavro_fake::Request& request, std::size_t bytes)
{
  // Static, so that all calls share the one lock.
  static std::mutex mutex;
  std::ostringstream line;
  line << request.function;
  // The password's value is masked here; another parameter that holds a secret would need the
  // same.
  for (const auto& [key, value] : request.params)
    line << " " << key << "=" << (key == "pass" ? "***" : value);
  line << " cookie=" << CookieNames(request) << " bytes=" << bytes << "\n";
  std::lock_guard<std::mutex> lock(mutex);
  std::cerr << line.str() << std::flush;
}

// A failure is limited in seconds, or in requests, or not at all.
void AddFailure(const Failure& failure, tavro_fake::FakeService& fake)
{
  // The key goes to the service as it was typed, with the query values that choose the requests,
  // if any.
  const std::string& key = failure.key;
  if (failure.fault != tavro_fake::Fault::None)
  {
    // Seconds come first, then "for ever" when there is no limit at all. With a limit in requests
    // neither call is made and the loop below does the work.
    if (failure.seconds > 0)
      fake.ScriptFaultFor(key, failure.fault, failure.seconds);
    else if (failure.requests == 0)
      fake.ScriptFaultAlways(key, failure.fault);
    // One call queues one failure, so "epg:close:3" makes three. With a limit in seconds, or none,
    // requests is 0 and the loop does not run.
    for (int i = 0; i < failure.requests; ++i)
      fake.ScriptFault(key, failure.fault);
    return;
  }
  // The "error" and "empty" answers bring their own body and keep status 200. Otherwise the body
  // is made from the status, e.g. {"message":"Bad Gateway"} for 502. The lookup finds its entry,
  // because with no fault and no body ParseFailure accepts a status just when the table has it.
  const std::string body = !failure.body.empty()
                               ? failure.body
                               : "{\"message\":\"" + kFailureStatuses.at(failure.status) + "\"}";
  if (failure.seconds > 0)
    fake.ScriptFor(key, failure.seconds, body, failure.status);
  else if (failure.requests == 0)
    fake.ScriptAlways(key, body, failure.status);
  for (int i = 0; i < failure.requests; ++i)
    fake.Script(key, body, failure.status);
}

// Carries the options over to a service that has not been started, so that its first request
// already meets them. Each file is checked on the way, and the first problem is written out and
// returned as false; the service is then partly set up and main does not start it.
bool Configure(const Options& options, tavro_fake::FakeService& fake)
{
  // Done before the first account is added, or it would remove the accounts just asked for. With
  // no --account the service keeps the ones it has.
  if (!options.accounts.empty())
    fake.ClearAccounts();
  for (const auto& [login, password] : options.accounts)
    fake.AddAccount(login, password);
  std::string error;
  if (!options.catalogue.empty())
  {
    std::string json;
    if (!tavro_fake::ReadCatalogueFile(options.catalogue, json, error))
      return Fail(error);
    fake.SetCatalogue(json);
  }
  // The later entry for a login is set after the earlier one, since the list keeps the order of
  // the command line.
  for (const auto& [login, file] : options.accountCatalogues)
  {
    std::string json;
    if (!tavro_fake::ReadCatalogueFile(file, json, error))
      return Fail(error);
    fake.SetAccountCatalogue(login, json);
  }
  if (!options.guideDir.empty())
  {
    if (!tavro_fake::CheckGuideFolder(options.guideDir, error))
      return Fail(error);
    fake.SetGuideDir(options.guideDir);
  }
  // Tried on a socket of its own before the service listens, so that a name the system refuses
  // ends as a bad option with its reason.
  if (!options.congestion.empty())
  {
    if (!tavro_fake::CheckCongestionControl(options.congestion, error))
      return Fail("bad option --tcp-congestion " + options.congestion + ": " + error);
    fake.SetCongestionControl(options.congestion);
  }
  if (options.anchor != 0)
    fake.SetGuideAnchor(static_cast<std::time_t>(options.anchor));
  if (!options.cookieName.empty())
    fake.SetCookieName(options.cookieName);
  fake.SetSeed(options.seed);
  fake.ExpireSessionsAfter(options.expireAfter);
  fake.KeepOneSessionPerAccount(options.oneSessionPerAccount);
  fake.SetRequestLog(LogRequest);
  fake.SetTrickle(options.trickleBytes, options.trickleMilliseconds);
  fake.SetStreamAddressBytes(static_cast<std::size_t>(options.streamAddressBytes));
  fake.SetIdleTimeout(options.idleMilliseconds);
  for (const auto& [function, milliseconds] : options.delays)
    fake.SetDelay(function, milliseconds);
  // Added in the order given, which is the order in which a function's failures take turns.
  for (const Failure& failure : options.failures)
    AddFailure(failure, fake);
  for (const Options::Stream& stream : options.streams)
  {
    // SetStream reports a problem by throwing; it is turned into the same message and exit status
    // as the other bad options.
    try
    {
      fake.SetStream(stream.cid, stream.kind, stream.file);
    }
    catch (const std::exception& e)
    {
      return Fail(e.what());
    }
  }
  return true;
}

// Writes a line per function in the order of first request, then the line of the connections.
// Requests for login, epg and epg give "login 1" and "epg 2".
void PrintCounts(const std::vector<tavro_fake::Request>& requests,
                 const tavro_fake::ConnectionCounts& connections)
{
  std::vector<std::string> order;
  std::map<std::string, int> counts;
  // The count is 0 just at a function's first request, when the map makes its entry; that is when
  // its name joins the order.
  for (const auto& request : requests)
    if (counts[request.function]++ == 0)
      order.push_back(request.function);
  for (const std::string& function : order)
    std::cerr << function << " " << counts[function] << "\n";
  std::cerr << tavro_fake::ConnectionsLine(connections) << "\n";
}

} // namespace

// Runs in a fixed order: options, signal mask, then either the replay or the service, which is set
// up, started and left to its threads while this thread waits for signals. Exit status 2 means
// something the caller can correct in the options or the port.
int main(int argc, char** argv)
{
  // Looked for before anything is parsed, so help is shown even beside a bad option.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h")
    {
      std::cout << kUsage;
      return 0;
    }
  Options options;
  if (!ParseOptions(argc, argv, options))
    return 2;
  // The signals are taken by sigwait below; blocking them first keeps the
  // service's threads, which inherit the mask, from being interrupted by them.
  sigset_t stopSignals;
  // Kept apart from the set waited for below, because the replay is given the stop signals alone.
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // SIGUSR1 changes passwords, when there are new ones to take; otherwise it kills, as it would.
  sigset_t signals = stopSignals;
  if (!options.newPasswords.empty())
    sigaddset(&signals, SIGUSR1);
  // This must come before any thread is started. A thread without the mask could receive SIGINT
  // and end the process by the default action, with no counts written; sigwait also needs its
  // signals blocked.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  if (!options.replayDir.empty())
    return tavro_fake::ServeRecording(options.replayDir, options.port, options.idleMilliseconds,
                                      stopSignals);
  tavro_fake::FakeService fake;
  // The message has already been written by Configure.
  if (!Configure(options, fake))
    return 2;
  try
  {
    fake.Start(options.port);
  }
  catch (const std::exception& e)
  {
    std::cerr << "tavro-fake-service: " << e.what() << "\n";
    // The port is unset only when it could not be listened on, which the caller
    // can mend.
    return fake.Port() < 0 ? 2 : 1;
  }
  // Port 0 has become a real number by now. The flush matters to a script that reads the line
  // through a pipe, where it would otherwise wait in the buffer while this thread sleeps.
  std::cout << "port=" << fake.Port() << std::endl;
  for (;;)
  {
    int signal = 0;
    sigwait(&signals, &signal);
    // SIGUSR1 is in the set when there are new passwords; every other signal waited for is a stop.
    if (signal != SIGUSR1)
      break;
    // The new passwords go in before the sessions expire. The other way round, a client thrown out
    // in between could sign in again with its old password and keep that session.
    for (const auto& [login, password] : options.newPasswords)
      fake.AddAccount(login, password);
    fake.ExpireSessions();
    // Written and flushed after both steps, so whoever sent the signal can wait for this line and
    // then rely on the change. A further SIGUSR1 repeats the same steps.
    std::cout << "passwords changed" << std::endl;
  }
  // The service is stopped before its requests and connections are read for the closing counts.
  fake.Stop();
  PrintCounts(fake.Requests(), fake.Connections());
  return 0;
}
