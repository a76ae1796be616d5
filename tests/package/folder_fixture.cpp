// Helpers of the package tests: temporary folders, files, and pvr-host run as a process.
#include "folder_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace package_test
{
namespace
{
std::string Quoted(const std::string& text)
{
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
} // namespace

TempFolder::TempFolder()
{
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tavro-package-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr)
    m_path = pattern;
}

TempFolder::~TempFolder()
{
  if (!m_path.empty())
    Shell("rm -rf " + Quoted(m_path));
}

std::string ReadFile(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
  Shell("mkdir -p " + Quoted(path.substr(0, path.rfind('/'))));
  std::ofstream(path, std::ios::binary) << text;
}

int Shell(const std::string& command)
{
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PvrHostRun RunPvrHost(const std::vector<std::string>& args)
{
  TempFolder scratch;
  const std::string errPath = scratch.Path() + "/stderr";
  std::string command = TAVRO_TEST_EMULATOR;
  command += " " + Quoted(PVR_HOST_PATH) + " --json";
  for (const std::string& arg : args)
    command += " " + Quoted(arg);
  command += " 2>" + Quoted(errPath);

  PvrHostRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return run;
  std::string out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  const int status = pclose(pipe);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
  {
    Json::Value step;
    std::istringstream in(line);
    if (Json::parseFromStream(Json::CharReaderBuilder(), in, &step, nullptr))
      run.steps.push_back(step);
  }
  run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadFile(errPath);
  return run;
}
} // namespace package_test
