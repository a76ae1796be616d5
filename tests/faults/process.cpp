// A program of the build run as a child process, with its output collected.
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace
{
// Forks a child whose stdout goes into a pipe and whose stderr goes into a temporary file, and
// gathers both with the way it ended. The constructor starts it, ReadLine may take lines while it
// runs, and Wait collects the rest and reaps it. Both readers share m_pending, so text read past
// one line reaches the next reader. Wait leaves the pid at -1, which makes later signals no-ops.
std::string TempFile()
{
  char name[] = "/tmp/faults_err_XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0)
    close(fd);
  return name;
}
} // namespace

Process::Process(const std::string& program, const std::vector<std::string>& args)
    : m_errPath(TempFile())
{
  int out[2];
  if (pipe(out) != 0)
    return;
  std::vector<std::string> words;
  if (*TAVRO_TEST_EMULATOR != '\0')
    words.push_back(TAVRO_TEST_EMULATOR);
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  // These pointers aim into the strings of words, so words must not change before the exec.
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  m_pid = fork();
  if (m_pid == 0)
  {
    const int err = open(m_errPath.c_str(), O_WRONLY | O_TRUNC);
    dup2(out[1], 1);
    dup2(err, 2);
    close(out[0]);
    close(out[1]);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // While the parent held this write end, its reads would never meet the end of the output.
  close(out[1]);
  m_out = out[0];
}

Process::~Process()
{
  if (m_pid > 0)
  {
    Signal(SIGKILL);
    Wait();
  }
  if (m_out >= 0)
    close(m_out);
  std::remove(m_errPath.c_str());
}

std::string Process::ReadLine()
{
  char buffer[4096];
  std::string::size_type end;
  while ((end = m_pending.find('\n')) == std::string::npos)
  {
    const ssize_t n = m_out < 0 ? 0 : read(m_out, buffer, sizeof buffer);
    if (n <= 0)
      return std::exchange(m_pending, std::string());
    m_pending.append(buffer, static_cast<std::size_t>(n));
  }
  const std::string line = m_pending.substr(0, end);
  m_pending.erase(0, end + 1);
  return line;
}

void Process::Signal(int signal)
{
  if (m_pid > 0)
    kill(m_pid, signal);
}

Finished Process::Wait()
{
  Finished finished;
  finished.out = std::exchange(m_pending, std::string());
  char buffer[4096];
  ssize_t n = 0;
  // Drained before waitpid: a child blocked on a full pipe would never exit.
  while (m_out >= 0 && (n = read(m_out, buffer, sizeof buffer)) > 0)
    finished.out.append(buffer, static_cast<std::size_t>(n));
  int status = 0;
  if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
  {
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  m_pid = -1;
  std::ifstream err(m_errPath, std::ios::binary);
  std::ostringstream text;
  text << err.rdbuf();
  finished.err = text.str();
  return finished;
}

Finished RunToEnd(const std::string& program, const std::vector<std::string>& args)
{
  Process process(program, args);
  return process.Wait();
}
