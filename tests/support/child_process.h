// Programs of the build run by the tests as child processes, through the cross build's emulator
// when there is one: stdout read through a pipe (or a terminal), stderr kept in a file, so
// neither fills up.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace test_support
{
struct Finished
{
  int status = -1; // the exit status, or -1 when a signal ended it
  int signal = 0;  // the signal that ended it, or 0
  std::string out;
  std::string err;
};

// Changes to the child's environment: an empty value unsets the variable.
typedef std::map<std::string, std::string> EnvironmentChanges;

class Process
{
public:
  // With terminalColumns, stdout is a terminal of that many columns in place of a pipe.
  Process(const std::string& program, const std::vector<std::string>& args,
          const EnvironmentChanges& env = {}, unsigned short terminalColumns = 0);
  ~Process(); // kills the process if it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // One line of stdout, without its newline; empty at the end of the output.
  std::string ReadLine();
  void Signal(int signal);
  // Reads the rest of stdout and waits for the process to end.
  Finished Wait();

private:
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_errPath;
  std::string m_pending; // stdout read beyond the last line handed out
};

// Starts the program and waits for it.
Finished RunToEnd(const std::string& program, const std::vector<std::string>& args,
                  const EnvironmentChanges& env = {}, unsigned short terminalColumns = 0);

std::string ReadFile(const std::string& path);
std::vector<std::string> Lines(const std::string& text);
} // namespace test_support
