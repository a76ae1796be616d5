// The programs under test as processes: the fake service in the background, pvr-host to the end.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

namespace e2e
{
using test_support::Finished;
using test_support::Lines;
using test_support::ReadFile;

// tavro-fake-service started with these options; its port is read from its first line.
class FakeCommand
{
public:
  explicit FakeCommand(const std::vector<std::string>& options = {});
  ~FakeCommand(); // stops it if still running

  int Port() const { return m_port; }
  std::string ProxyUrl() const;
  // Stops it with SIGTERM and returns everything it wrote to stderr: a line per request, then
  // a count per function.
  std::string Stop();

private:
  std::unique_ptr<test_support::Process> m_process;
  int m_port = 0;
  std::string m_log;
};

// The environment changes that send every request through the proxy, whatever the caller's own
// proxy settings say.
std::map<std::string, std::string> ThroughProxy(const std::string& proxy);

// Runs pvr-host with these arguments and the environment changes (an empty value unsets the
// variable), waiting for it to end; with terminalColumns, its stdout is a terminal that wide.
Finished RunPvrHost(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env,
                    unsigned short terminalColumns = 0);

// The fake's counts per function from what it wrote on stopping.
std::map<std::string, int> RequestCounts(const std::string& log);
} // namespace e2e
