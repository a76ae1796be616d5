// The programs under test as processes: the fake service in the background, pvr-host to the end.
#include "processes.h"

#include <signal.h>

#include <cstdlib>

namespace e2e
{
FakeCommand::FakeCommand(const std::vector<std::string>& options)
{
  std::vector<std::string> args = {"--port", "0"};
  args.insert(args.end(), options.begin(), options.end());
  m_process = std::make_unique<test_support::Process>(FAKE_SERVICE_PATH, args);
  const std::string line = m_process->ReadLine();
  if (line.rfind("port=", 0) == 0)
    m_port = std::atoi(line.c_str() + 5);
}

FakeCommand::~FakeCommand()
{
  Stop();
}

std::string FakeCommand::ProxyUrl() const
{
  return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string FakeCommand::Stop()
{
  if (m_process)
  {
    m_process->Signal(SIGTERM);
    m_log = m_process->Wait().err;
    m_process.reset();
  }
  return m_log;
}

Finished RunPvrHost(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, unsigned short terminalColumns)
{
  return test_support::RunToEnd(PVR_HOST_PATH, args, env, terminalColumns);
}

std::map<std::string, int> RequestCounts(const std::string& log)
{
  // The counts are the lines of a function name and a number alone; request lines say more.
  std::map<std::string, int> counts;
  for (const std::string& line : Lines(log))
  {
    const size_t space = line.find(' ');
    if (space == 0 || space == std::string::npos || space + 1 == line.size() ||
        line.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != space ||
        line.find_first_not_of("0123456789", space + 1) != std::string::npos)
      continue;
    counts[line.substr(0, space)] = std::stoi(line.substr(space + 1));
  }
  return counts;
}

std::map<std::string, std::string> ThroughProxy(const std::string& proxy)
{
  return {{"http_proxy", proxy}, {"no_proxy", ""}, {"NO_PROXY", ""}, {"all_proxy", ""}};
}
} // namespace e2e
