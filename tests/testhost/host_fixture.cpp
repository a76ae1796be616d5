// Shared fixtures: a fake service on loopback that the add-on reaches through http_proxy, and a
// host with the real add-on loaded.
#include "host_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

void ServiceTest::SetUp()
{
  m_service.Start();
  setenv("http_proxy", m_service.ProxyUrl().c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
}

void HostTest::SetUp()
{
  ServiceTest::SetUp();
  m_host.SetCallbackRoot(CALLBACK_ROOT);
  std::string error;
  ASSERT_TRUE(m_host.Load(TAVRO_ADDON_PATH, error)) << error;
  m_host.SetSetting("login", "demo");
  m_host.SetSetting("password", "demo");
}

void CreatedHostTest::SetUp()
{
  HostTest::SetUp();
  ASSERT_EQ(m_host.Create(), 0);
}

namespace
{
std::string ReadFile(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string TempFile()
{
  char name[] = "/tmp/testhost_XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0)
    close(fd);
  return name;
}
} // namespace

ProcessResult RunPvrHost(const std::vector<std::string>& args)
{
  const std::string outPath = TempFile();
  const std::string errPath = TempFile();
  std::vector<char*> argv;
  std::string emulator = TAVRO_TEST_EMULATOR;
  if (!emulator.empty())
    argv.push_back(emulator.data());
  std::string program = PVR_HOST_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  ProcessResult result;
  const pid_t pid = fork();
  if (pid == 0)
  {
    const int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
    const int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return result;
}

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}
