// The faults of the matrix: transport failures, broken and hostile bodies, and error objects.
#include "fault_cases.h"

#include "fake_data.h"
#include "proxy_route.h"

namespace
{
using tavro_fake::FakeService;
using tavro_fake::Fault;

const char* const kExpired = R"({"error":{"code":11,"message":"Session expired"}})";
const char* const kRefused = R"({"error":{"code":12,"message":"Wrong login or password"}})";
// Every reader's member in a type that no reader takes.
const char* const kWrongTypes =
    R"({"sid":["a"],"sid_name":{"n":1},"groups":{"name":"G"},"epg":"none","url":["x"],)"
    R"("error":{"code":"11"}})";
// An answer that every reader would take in full, cut in the middle.
const std::string kComplete =
    R"({"sid":"abc","sid_name":"TAVROSID","groups":[{"name":"G","channels":[{"id":"1"}]}],)"
    R"("epg":[{"progname":"P","ut_start":1393999200,"ut_end":1394002800}],"url":"http/ts://s/1"})";

template <Fault fault> void Once(FakeService& fake, const std::string& function)
{
  fake.ScriptFault(function, fault);
}

void ClosedOnAFreshConnection(FakeService& fake, const std::string& function)
{
  fake.CloseIdleConnections();
  fake.ScriptFault(function, Fault::RefuseConnection);
}

void Body(FakeService& fake, const std::string& function, const std::string& body)
{
  fake.Script(function, body);
}

// libcurl judges the speed over the last few seconds, so the few bytes sent before the silence
// keep a transfer alive for a while beyond the bound; the stall outlasts both.
void Stall(FakeService& fake, const std::string& function)
{
  fake.SetStallSeconds(2 * TAVRO_LOW_SPEED_TIME + 10);
  fake.ScriptFault(function, Fault::Stall);
}

void Nested(FakeService& fake, const std::string& function)
{
  constexpr std::size_t depth = 100000;
  Body(fake, function, std::string(depth, '[') + std::string(depth, ']'));
}

void ExpiredWithRefusedRelogin(FakeService& fake, const std::string&)
{
  fake.ExpireSessions();
  fake.Script("login", kRefused);
}
} // namespace

std::string FunctionName(Call call)
{
  switch (call)
  {
  case Call::Login:
    return "login";
  case Call::ChannelList:
    return "channel_list";
  case Call::Epg:
    return "epg";
  case Call::GetUrl:
    return "get_url";
  case Call::Logout:
    return "logout";
  }
  return "";
}

const std::vector<FaultCase>& FaultCases()
{
  static const std::vector<FaultCase> cases = {
      {"refused", [](FakeService& fake, const std::string&) { fake.StopListening(); }, 0},
      // The connect bound of the build ends it; the service never sees the request.
      {"connect_never_completes",
       [](FakeService&, const std::string&)
       { test_support::RouteRequestsToPort(FakeService::UnansweredLoopbackPort()); },
       0},
      // On a fresh connection: libcurl asks once more on a fresh one when a kept connection
      // closes before any byte of its answer, as a connection closed while idle does.
      {"closed_without_reply", ClosedOnAFreshConnection, 1},
      {"reset_mid_body", Once<Fault::ResetMidBody>, 1},
      {"truncated_json",
       [](FakeService& fake, const std::string& function)
       { Body(fake, function, kComplete.substr(0, kComplete.size() / 2)); },
       1},
      {"http_500_html", Once<Fault::HttpErrorHtml>, 1},
      {"redirect", Once<Fault::Redirect>, 2, false, true},
      {"redirect_loop", Once<Fault::RedirectLoop>, 1 + TAVRO_MAX_REDIRECTS},
      {"stall", Stall, 1},
      // Over the answer cap: refused when announced, aborted at the cap when not.
      {"huge_body", Once<Fault::HugeBody>, 1},
      {"huge_chunked_body", Once<Fault::HugeChunkedBody>, 1},
      {"nested_100000_deep", Nested, 1},
      {"wrong_member_types",
       [](FakeService& fake, const std::string& function) { Body(fake, function, kWrongTypes); },
       1},
      {"error_code_12",
       [](FakeService& fake, const std::string& function) { Body(fake, function, kRefused); }, 1},
      {"error_code_111",
       [](FakeService& fake, const std::string& function)
       { Body(fake, function, R"({"error":{"code":111,"message":"Unknown"}})"); },
       1},
      {"error_code_beyond_64_bits",
       [](FakeService& fake, const std::string& function)
       { Body(fake, function, R"({"error":{"code":10248191152060862000}})"); },
       1},
      {"code_11_once",
       [](FakeService& fake, const std::string& function) { Body(fake, function, kExpired); }, 1,
       true, true},
      {"code_11_always",
       [](FakeService& fake, const std::string& function)
       { fake.ScriptAlways(function, kExpired); },
       1, true},
      {"code_11_refused_relogin", ExpiredWithRefusedRelogin, 1, true, false, true},
  };
  return cases;
}

std::vector<std::string> ExpectedTrail(const FaultCase& fault, Call call)
{
  const std::string function = FunctionName(call);
  // A "login" answer never starts another sign-in.
  if (fault.renews && call != Call::Login)
  {
    if (fault.refusesRenewal)
      return {function, "login"};
    return {function, "login", function};
  }
  return std::vector<std::string>(fault.requests, function);
}

bool ExpectedFullResult(const FaultCase& fault, Call call)
{
  return fault.full && !(fault.renews && call == Call::Login);
}

int GuideChannel()
{
  return tavro_fake::BuiltInCatalogue().at(0).channels.at(0).id;
}
