// A program of the build run as a child process, its stdout read through a pipe and its stderr
// kept in a file, so that neither can fill up and block it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct Finished
{
  int status = -1; // the exit status, or -1 when a signal ended it
  int signal = 0;  // the signal that ended it, or 0
  std::string out;
  std::string err;
};

class Process
{
public:
  // Starts the program (through the cross build's emulator, if any) with these arguments.
  explicit Process(const std::string& program, const std::vector<std::string>& args);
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
Finished RunToEnd(const std::string& program, const std::vector<std::string>& args);
