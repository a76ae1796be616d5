// Helpers of the package tests: files, and pvr-host run as a process.
#include "folder_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace package_test
{
namespace
{
// Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an escaped
// quote and opens them again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
} // namespace

void WriteFile(const std::string& path, const std::string& text)
{
  // The path needs a slash: without one, rfind finds nothing and the whole path would be made as a
  // folder.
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
  std::vector<std::string> words = {"--json"};
  words.insert(words.end(), args.begin(), args.end());
  const test_support::Finished finished = test_support::RunToEnd(PVR_HOST_PATH, words);
  PvrHostRun run;
  for (const std::string& line : test_support::Lines(finished.out))
  {
    Json::Value step;
    std::istringstream in(line);
    // A line that is not JSON is dropped, so steps counts only the lines that parsed.
    if (Json::parseFromStream(Json::CharReaderBuilder(), in, &step, nullptr))
      run.steps.push_back(step);
  }
  run.status = finished.status;
  run.err = finished.err;
  return run;
}
} // namespace package_test
