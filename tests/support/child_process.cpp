// Programs of the build run by the tests as child processes, through the cross build's emulator
// when there is one.
#include "child_process.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

// Forks a child whose stdout goes to a pipe or a raw terminal read here, and whose stderr goes to
// a temporary file. The constructor prepares words, environment and descriptors before the fork.
// ReadLine and Wait share m_out and m_pending, so a caller can take lines one by one and let Wait
// collect the rest. Wait also reaps the child and resets m_pid, after which Signal does nothing
// and the destructor has nothing to kill.
extern char** environ;

namespace test_support
{
namespace
{
std::string TempFile()
{
  std::string name = TempRoot() + "/child_err_XXXXXX";
  // mkstemp creates the file and writes its final name over the six X's in place. Only the name is
  // kept, as the constructor opens the file again.
  const int fd = mkstemp(name.data());
  if (fd >= 0)
    close(fd);
  return name;
}

std::vector<std::string> CommandWords(const std::string& program,
                                      const std::vector<std::string>& args)
{
  std::vector<std::string> words;
  if (*TAVRO_TEST_EMULATOR != '\0')
    words.push_back(TAVRO_TEST_EMULATOR);
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

// This process's environment with the changes applied, as NAME=VALUE texts.
std::vector<std::string> ChildEnvironment(const EnvironmentChanges& changes)
{
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
  {
    const char* equals = std::strchr(*entry, '=');
    // "TZ=UTC" gives the name "TZ"; an entry without '=' is a name as a whole.
    const std::string name(*entry, equals != nullptr ? equals - *entry : std::strlen(*entry));
    // Changed variables are dropped here and added back below with their new value, so none
    // appears twice; one changed to "" stays out.
    if (changes.count(name) == 0)
      entries.push_back(*entry);
  }
  for (const auto& [name, value] : changes)
    if (!value.empty())
      entries.push_back(name + "=" + value);
  return entries;
}

// A new terminal of this many columns: ends[0] the side read here, ends[1] the child's. It is
// raw, so that the output arrives as written, without carriage returns added.
bool OpenTerminal(unsigned short columns, int ends[2])
{
  // O_NOCTTY keeps this from becoming the controlling terminal of the test process. On a failure
  // further down, ends already opened are left for the caller to close.
  ends[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (ends[0] < 0 || grantpt(ends[0]) != 0 || unlockpt(ends[0]) != 0 ||
      ptsname_r(ends[0], name, sizeof name) != 0)
    return false;
  ends[1] = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode;
  if (ends[1] < 0 || tcgetattr(ends[1], &mode) != 0)
    return false;
  cfmakeraw(&mode);
  winsize size = {};
  size.ws_row = 50;
  size.ws_col = columns;
  return tcsetattr(ends[1], TCSANOW, &mode) == 0 && ioctl(ends[1], TIOCSWINSZ, &size) == 0;
}

// The pointers lead into the texts, which must outlive them unchanged; execve needs the null at
// the end.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
  std::vector<char*> pointers;
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}
} // namespace

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const EnvironmentChanges& env, unsigned short terminalColumns)
    : m_errPath(TempFile())
{
  // The -1s show the cleanup which ends were opened. After a failure m_pid and m_out stay -1, so
  // ReadLine returns "" and Wait a status of -1.
  int out[2] = {-1, -1};
  if (terminalColumns > 0 ? !OpenTerminal(terminalColumns, out) : pipe2(out, O_CLOEXEC) != 0)
  {
    for (const int end : out)
      if (end >= 0)
        close(end);
    return;
  }
  // Everything the child needs is built before the fork: after it, only system calls.
  std::vector<std::string> words = CommandWords(program, args);
  std::vector<std::string> environment = ChildEnvironment(env);
  const std::vector<char*> argv = Pointers(words);
  const std::vector<char*> envp = Pointers(environment);
  const int err = open(m_errPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  m_pid = fork();
  if (m_pid == 0)
  {
    // Descriptors made by dup2 lack close-on-exec, so 1 and 2 survive execve while the originals
    // close.
    dup2(out[1], 1);
    dup2(err, 2);
    close(out[0]);
    close(out[1]);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  close(err);
  // While this process held a writing end, read would never report the end of the output.
  close(out[1]);
  m_out = out[0];
}

Process::~Process()
{
  if (m_pid > 0)
  {
    // Killing comes first, since Wait reads until the output closes and could block on a running
    // child.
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
    // A terminal whose other side has closed can give an error instead of 0, so both count as the
    // end. An unfinished last line is returned once, then "".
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
  // A pid of -1 would make kill signal every process it may reach.
  if (m_pid > 0)
    kill(m_pid, signal);
}

Finished Process::Wait()
{
  Finished finished;
  finished.out = std::exchange(m_pending, std::string());
  char buffer[4096];
  ssize_t n = 0;
  // Reading to the end comes before waitpid, because a child blocked on a full pipe would never
  // exit.
  while (m_out >= 0 && (n = read(m_out, buffer, sizeof buffer)) > 0)
    finished.out.append(buffer, static_cast<std::size_t>(n));
  int status = 0;
  if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
  {
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  m_pid = -1;
  finished.err = ReadFile(m_errPath);
  return finished;
}

Finished RunToEnd(const std::string& program, const std::vector<std::string>& args,
                  const EnvironmentChanges& env, unsigned short terminalColumns)
{
  Process process(program, args, env, terminalColumns);
  return process.Wait();
}

std::string ReadFile(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // "a\n\nb\n" gives "a", "" and "b": the final newline adds no empty line.
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}
} // namespace test_support
