// pvr-host: loads a PVR add-on as the media center does and runs the steps given, printing what
// the host got back.
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "addon_folder.h"
#include "exit_status.h"
#include "fixed_now.h"
#include "host.h"
#include "options.h"
#include "preflight.h"
#include "record_proxy.h"
#include "recording_dir.h"
#include "session.h"
#include "steps.h"

namespace
{
int Fail(int status, const std::string& message)
{
  std::cerr << "pvr-host: " << message << std::endl;
  return status;
}

int Run(const pvrhost_cli::Options& options)
{
  using namespace pvrhost_cli;
  std::string error;
  if (!CheckBeforeRunning(options, error))
    return Fail(kBadCommandLine, error);
  std::vector<std::unique_ptr<Step>> steps;
  for (const std::string& text : options.steps)
  {
    if (IsSession(options.steps))
      break;
    steps.push_back(ParseStep(text, error));
    if (!steps.back())
      return Fail(kBadCommandLine, error);
  }
  // Made last of the checks: a mistake found after it would leave an empty folder behind.
  if (!options.recordDir.empty() && !tavro_recording::PrepareRecordingDir(options.recordDir, error))
    return Fail(kBadCommandLine, error);
  if (IsSession(options.steps))
    return RunSession(options);
  pvrhost::Host host;
  // A folder is read through its addon.xml; its setting defaults come before --setting.
  if (!pvrhost::LoadAddon(host, options.addonPath, error))
    return Fail(kCannotLoad, error);
  for (const auto& [name, value] : options.settings)
    host.SetSetting(name, value);
  host.SetSimulation(options.simulate);
  const std::string route = ServiceRouteNow();
  std::unique_ptr<RecordingProxy> proxy = StartProxy(options);
  // Every step runs as written, the ones after a failed create too, since what the add-on does
  // then is worth seeing; the first failed create gives the exit status, as in a session.
  std::optional<StepOutput> failedCreate;
  SignInSeen failedSignIn;
  for (const auto& step : steps)
  {
    StepOutput output = step->Run(host);
    // Taken after every step, so that each sign-in is judged with the step that made it.
    const SignInSeen signIn = proxy->TakeSignIn();
    std::cout << (options.json ? output.json + "\n" : output.human) << std::flush;
    if (!failedCreate && output.createStatus && *output.createStatus != 0)
    {
      failedCreate = std::move(output);
      failedSignIn = signIn;
    }
  }
  proxy.reset();
  if (!failedCreate)
    return kDone;
  const ExitStatus status = CreateFailure(*failedCreate->createStatus, failedCreate->notifications,
                                          failedSignIn, route, error);
  return Fail(status, "create: " + error);
}
} // namespace

int main(int argc, char** argv)
{
  pvrhost_cli::Options options;
  std::string error;
  if (argc < 2)
  {
    std::cerr << pvrhost_cli::Usage();
    return pvrhost_cli::kBadCommandLine;
  }
  if (!pvrhost_cli::ParseOptions(argc, argv, options, error))
    return Fail(2, error + " (pvr-host --help shows the usage)");
  if (options.help)
  {
    std::cout << pvrhost_cli::Usage();
    return 0;
  }
  if (options.steps.empty())
  {
    std::cerr << "pvr-host: no step given\n" << pvrhost_cli::Usage();
    return 2;
  }
  if (options.now)
    pvrhost_cli::FixNow(*options.now);
  try
  {
    return Run(options);
  }
  catch (const std::exception& failure)
  {
    return Fail(1, failure.what());
  }
}
