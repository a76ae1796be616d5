// Helpers of the package tests: files, and pvr-host run as a process.
#pragma once

#include <string>
#include <vector>

#include <json/json.h>

#include "child_process.h"
#include "temp_folder.h"

namespace package_test
{
using test_support::ReadFile;
using test_support::TempFolder;
// Writes the file, making the folders on its way.
void WriteFile(const std::string& path, const std::string& text);
// Runs a shell command line; its exit status, or -1.
int Shell(const std::string& command);

struct PvrHostRun
{
  int status = -1;
  std::vector<Json::Value> steps; // one object per line of --json output
  std::string err;
};
// Runs pvr-host --json with these arguments (through the emulator of a cross build).
PvrHostRun RunPvrHost(const std::vector<std::string>& args);
} // namespace package_test
