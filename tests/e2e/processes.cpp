// The programs under test as processes: the fake service in the background, pvr-host to the end.
#include "processes.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e
{
namespace
{
int Create(const std::string& path)
{
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// Starts the program with stdout and stderr on these descriptors, which it closes here; the
// emulator of a cross build runs it when there is one.
pid_t Start(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env, int out, int err)
{
  std::vector<std::string> words;
  if (*TAVRO_TEST_EMULATOR != '\0')
    words.push_back(TAVRO_TEST_EMULATOR);
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0)
  {
    for (const auto& [name, value] : env)
      value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out);
  close(err);
  return pid;
}

int Wait(pid_t pid)
{
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}
} // namespace

std::string TempPath(const std::string& stem)
{
  static int serial = 0;
  return ::testing::TempDir() + "/" + stem + "_" + std::to_string(getpid()) + "_" +
         std::to_string(++serial);
}

FakeCommand::FakeCommand(const std::vector<std::string>& options)
{
  std::vector<std::string> args = {"--port", "0"};
  args.insert(args.end(), options.begin(), options.end());
  // A pipe for stdout, whose first line gives the port; stderr to a file, read at the end.
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0)
    return;
  m_errPath = TempPath("fake_err");
  m_pid = Start(FAKE_SERVICE_PATH, args, {}, out[1], Create(m_errPath));
  FILE* stream = fdopen(out[0], "r");
  char line[64] = "";
  if (stream != nullptr && std::fgets(line, sizeof(line), stream) != nullptr &&
      std::string(line).rfind("port=", 0) == 0)
    m_port = std::atoi(line + 5);
  if (stream != nullptr)
    std::fclose(stream);
}

FakeCommand::~FakeCommand()
{
  if (m_pid > 0)
    Stop();
  std::remove(m_errPath.c_str());
}

std::string FakeCommand::ProxyUrl() const
{
  return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string FakeCommand::Stop()
{
  if (m_pid > 0)
  {
    kill(m_pid, SIGTERM);
    Wait(m_pid);
    m_pid = -1;
  }
  return ReadFile(m_errPath);
}

Finished RunPvrHost(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env)
{
  const std::string outPath = TempPath("host_out");
  const std::string errPath = TempPath("host_err");
  Finished finished;
  finished.status = Wait(Start(PVR_HOST_PATH, args, env, Create(outPath), Create(errPath)));
  finished.out = ReadFile(outPath);
  finished.err = ReadFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return finished;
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

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

std::string ReadFile(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}
} // namespace e2e
