// The account password never shows: not in what pvr-host prints, whatever its steps meet and
// however it ends, and not in the fake service's log.
#include <signal.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "child_process.h"
#include "fake_data.h"
#include "fault_cases.h"
#include "proxy_route.h"
#include "service_fixture.h"
#include "xbmc_callback_block.h"

namespace
{
using tavro_fake::FakeService;
using tavro_fake::Fault;
using test_support::Finished;
using test_support::Process;
using test_support::RunToEnd;

// Runs pvr-host as a child process against the fake service, once for each case of a table, and
// searches its stdout and stderr for the account password. A case brings its own fault setup and
// command line, and may have the host killed while a channel list request is left unanswered. A
// second test runs the fake service itself as a child and searches its stderr log in the same way.
// The helpers below build the argument lists from the inside out, with steps first and options put
// in front of them.
const std::string kSecret = "Kx9-pvr-SECRET-42";
const char* const kRefused = R"({"error":{"code":12,"message":"Wrong login or password"}})";

std::vector<std::string> Signed(std::vector<std::string> args)
{
  // Inserted at the front so that options precede steps: WithAddon(Signed({"create"})) gives
  // --addon and its path, the two --setting pairs, then create.
  args.insert(args.begin(), {"--setting", "login=owner", "--setting", "password=" + kSecret});
  return args;
}

std::vector<std::string> WithAddon(std::vector<std::string> args)
{
  args.insert(args.begin(), {"--addon", TAVRO_ADDON_PATH});
  return args;
}

// Every kind of step, in the order a media center would take them.
std::vector<std::string> AllSteps()
{
  // GuideChannel() takes its channel from this same first group, so the members, guide and stream
  // steps all ask about things the catalogue holds.
  const tavro_fake::Group& group = tavro_fake::BuiltInCatalogue().at(0);
  const std::string cid = std::to_string(GuideChannel());
  return {"create",
          "status",
          "channels-amount",
          "channels:tv",
          "channels:radio",
          "groups:tv",
          "members:" + group.name,
          "guide:" + cid + ":now:now+6h",
          "stream:" + cid,
          "call:GetTimersAmount",
          "info",
          "destroy"};
}

// Appends, where the two helpers above prepend; Plus({"--json"}, AllSteps()) keeps the option
// ahead of the steps.
std::vector<std::string> Plus(std::vector<std::string> args, const std::vector<std::string>& more)
{
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// One run of the host. The setup function prepares the fake before the process starts, args is
// everything after the program's name, and a crashSignal of 0 lets the run end by itself.
struct SecretCase
{
  std::string name;
  void (*setup)(FakeService& fake);
  std::vector<std::string> args;
  int crashSignal = 0; // sent while the add-on waits for the service's channel list
};

// Nothing to prepare: the test has already put the fake back to normal before it calls a setup.
void Healthy(FakeService&) {}

std::vector<SecretCase> Cases()
{
  const std::string notAnAddon =
      std::string(CALLBACK_ROOT) + "/host/addons/" XBMC_ADDON_LIBRARY_PATH;
  std::vector<SecretCase> cases = {
      {"every step as text", Healthy, WithAddon(Signed(AllSteps()))},
      {"every step as JSON", Healthy, WithAddon(Signed(Plus({"--json"}, AllSteps())))},
      {"refused sign-in", [](FakeService& fake) { fake.Script("login", kRefused); },
       WithAddon(Signed({"--json", "create", "channels-amount", "destroy"}))},
      {"renewal on every call", [](FakeService& fake) { fake.ExpireSessionsAfter(1); },
       WithAddon(Signed(AllSteps()))},
      {"broken answers",
       [](FakeService& fake)
       {
         // Faults scripted for always, not once, so a repeated request meets the same broken
         // answer.
         fake.ScriptFaultAlways("channel_list", Fault::ResetMidBody);
         fake.ScriptFaultAlways("get_url", Fault::HttpErrorHtml);
         fake.ScriptAlways("epg", std::string(100000, '[') + std::string(100000, ']'));
         fake.ScriptFaultAlways("logout", Fault::RefuseConnection);
       },
       WithAddon(Signed(Plus({"--json"}, AllSteps())))},
      {"no service",
       [](FakeService&) { test_support::RouteRequestsToPort(FakeService::UnusedLoopbackPort()); },
       WithAddon(Signed(AllSteps()))},
      {"a password changed by a step", Healthy,
       WithAddon(Signed({"create", "set-setting:password=" + kSecret, "destroy"}))},
      {"a mistyped step", Healthy,
       WithAddon(Signed({"create", "set-settings:password=" + kSecret}))},
      {"a mistyped option", Healthy, Signed({"--setting=password=" + kSecret, "create"})},
      {"a password as a session option", Healthy,
       WithAddon(Signed({"--tune", "password=" + kSecret, "session"}))},
      {"no step", Healthy, WithAddon(Signed({}))},
      {"a missing add-on", Healthy, Signed({"--addon", "/nonexistent/pvr.tavrotv.so", "create"})},
      {"a library that is no add-on", Healthy, Signed({"--addon", notAnAddon, "create"})},
      {"killed by SIGSEGV mid-call", Healthy, WithAddon(Signed({"create", "channels:tv"})),
       SIGSEGV},
      {"killed by SIGABRT mid-call", Healthy, WithAddon(Signed({"create", "channels:tv"})),
       SIGABRT},
  };
  // Each of the six kinds becomes a case of its own, named for instance "simulated refuse-pvr".
  for (const char* kind : {"missing-addon-library", "missing-pvr-library", "missing-addon-function",
                           "missing-pvr-function", "refuse-addon", "refuse-pvr"})
    cases.push_back({std::string("simulated ") + kind, Healthy,
                     WithAddon(Signed({"--simulate", kind, "--json", "create", "destroy"}))});
  return cases;
}

// Signals when the fake has seen the first request of a function.
class RequestSeen
{
public:
  // The log callback captures this, so it must be taken out of the fake before the object goes
  // away. The function's name is captured by copy and outlives the parameter.
  RequestSeen(FakeService& fake, std::string function)
  {
    fake.SetRequestLog(
        [this, function](const tavro_fake::Request& request, std::size_t)
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          // Once set, the flag stays set, whatever other functions are requested afterwards.
          m_seen = m_seen || request.function == function;
          m_wake.notify_all();
        });
  }
  bool Wait()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked before sleeping, so a request logged before this call still counts.
    // After two minutes without one the result is false.
    return m_wake.wait_for(lock, std::chrono::minutes(2), [this] { return m_seen; });
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_seen = false;
};

class Secrets : public ServiceTest
{
protected:
  void SetUp() override
  {
    ServiceTest::SetUp();
    fake.AddAccount("owner", kSecret);
    // The guide step asks for the hours from now on, so the guide is anchored at the current time
    // instead of a fixed day.
    fake.SetGuideAnchor(std::time(nullptr));
  }
};

TEST_F(Secrets, PvrHostNeverPrintsThePassword)
{
  for (const SecretCase& c : Cases())
  {
    // All cases share one fake, so the scripts, session expiry and route that an earlier case set
    // are replaced before this case's setup runs.
    fake.ClearScripts();
    fake.ExpireSessionsAfter(0);
    RouteRequestsTo(fake);
    c.setup(fake);
    Finished run;
    if (c.crashSignal == 0)
      run = RunToEnd(PVR_HOST_PATH, c.args);
    else
    {
      // Far longer than the two minutes RequestSeen waits, so the answer is still outstanding when
      // the signal is sent.
      fake.SetStallSeconds(600);
      fake.ScriptFault("channel_list", Fault::Stall);
      // Installed before the process starts; otherwise the request could arrive unnoticed.
      RequestSeen seen(fake, "channel_list");
      Process process(PVR_HOST_PATH, c.args);
      ASSERT_TRUE(seen.Wait()) << c.name;
      process.Signal(c.crashSignal);
      run = process.Wait();
      // The callback points at seen, which is destroyed at the end of this block.
      fake.SetRequestLog(nullptr);
      EXPECT_NE(0, run.status) << c.name;
    }
    // Without any output the two searches below would pass without proving anything.
    EXPECT_FALSE(run.out.empty() && run.err.empty()) << c.name << ": the host said nothing";
    EXPECT_EQ(std::string::npos, run.out.find(kSecret)) << c.name << "\n" << run.out;
    EXPECT_EQ(std::string::npos, run.err.find(kSecret)) << c.name << "\n" << run.err;
  }
}

TEST_F(Secrets, TheFakeServiceMasksThePasswordInItsLog)
{
  Process service(TAVRO_FAKE_SERVICE_COMMAND,
                  {"--port", "0", "--account", "owner:" + kSecret, "--expire-after", "2"});
  const std::string first = service.ReadLine();
  // rfind from position 0 tests only the start of the line; for "port=40123", substr(5) then
  // leaves "40123".
  ASSERT_EQ(0u, first.rfind("port=", 0)) << first;
  test_support::RouteRequestsToPort(std::stoi(first.substr(5)));
  const Finished signedIn = RunToEnd(PVR_HOST_PATH, WithAddon(Signed(AllSteps())));
  EXPECT_EQ(0, signedIn.status) << signedIn.err;
  // The wrong password is the right one plus a letter, so the search for kSecret in the log covers
  // the refused sign-in too.
  const Finished refused = RunToEnd(
      PVR_HOST_PATH,
      WithAddon({"--setting", "login=owner", "--setting", "password=" + kSecret + "x", "create"}));
  EXPECT_EQ(4, refused.status) << refused.err;
  service.Signal(SIGTERM);
  // The log is complete only once the service has ended, so it is searched after this wait.
  const Finished stopped = service.Wait();
  EXPECT_EQ(0, stopped.status);
  EXPECT_EQ(std::string::npos, stopped.err.find(kSecret)) << stopped.err;
  // The space after the stars is part of the match: a mask followed by leftover characters of the
  // password would not be found.
  const std::string masked = "login login=owner pass=*** ";
  const std::string::size_type at = stopped.err.find(masked);
  ASSERT_NE(std::string::npos, at) << stopped.err;
  EXPECT_NE(std::string::npos, stopped.err.find(masked, at + 1)) << "renewals sign in again";
}
} // namespace
