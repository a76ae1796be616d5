// pvr-host: loads a PVR add-on as the media center does and runs the steps given, printing what
// the host got back.
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "addon_folder.h"
#include "fixed_now.h"
#include "host.h"
#include "options.h"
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
  if (pvrhost_cli::IsSession(options.steps))
    return pvrhost_cli::RunSession(options);
  std::vector<std::unique_ptr<pvrhost_cli::Step>> steps;
  std::string error;
  for (const std::string& text : options.steps)
  {
    steps.push_back(pvrhost_cli::ParseStep(text, error));
    if (!steps.back())
      return Fail(2, error);
  }
  pvrhost::Host host;
  // A folder is read through its addon.xml; its setting defaults come before --setting.
  if (!pvrhost::LoadAddon(host, options.addonPath, error))
    return Fail(1, error);
  for (const auto& [name, value] : options.settings)
    host.SetSetting(name, value);
  host.SetSimulation(options.simulate);
  const std::unique_ptr<pvrhost_cli::RecordingProxy> recording =
      pvrhost_cli::StartRecording(options);
  for (const auto& step : steps)
  {
    const pvrhost_cli::StepOutput output = step->Run(host);
    std::cout << (options.json ? output.json + "\n" : output.human) << std::flush;
  }
  return 0;
}
} // namespace

int main(int argc, char** argv)
{
  pvrhost_cli::Options options;
  std::string error;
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
  if (!options.recordDir.empty() && !tavro_recording::PrepareRecordingDir(options.recordDir, error))
    return Fail(2, error);
  try
  {
    return Run(options);
  }
  catch (const std::exception& failure)
  {
    return Fail(1, failure.what());
  }
}
