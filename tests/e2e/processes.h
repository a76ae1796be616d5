// The programs under test as processes: the fake service in the background, pvr-host to the end.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e
{
// tavro-fake-service started with these options; its port is read from its first line.
class FakeCommand
{
public:
  explicit FakeCommand(const std::vector<std::string>& options = {});
  ~FakeCommand(); // stops it if still running
  FakeCommand(const FakeCommand&) = delete;
  FakeCommand& operator=(const FakeCommand&) = delete;

  int Port() const { return m_port; }
  std::string ProxyUrl() const;
  // Stops it with SIGTERM and returns everything it wrote to stderr: a line per request, then
  // a count per function.
  std::string Stop();

private:
  pid_t m_pid = -1;
  int m_port = 0;
  std::string m_errPath;
};

struct Finished
{
  int status = -1; // the exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs pvr-host with these arguments and the environment changes (an empty value unsets the
// variable), waiting for it to end.
Finished RunPvrHost(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env);

// The fake's counts per function from what it wrote on stopping.
std::map<std::string, int> RequestCounts(const std::string& log);
std::vector<std::string> Lines(const std::string& text);
std::string ReadFile(const std::string& path);
std::string TempPath(const std::string& stem);
} // namespace e2e
