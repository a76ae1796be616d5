// A recording's folder: prepared before anything runs, written an exchange at a time, read whole.
#include "recording_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavro_recording
{
namespace fs = std::filesystem;

namespace
{
// "0001-login.json": four digits or more, a dash, and ".json".
bool IsExchangeFileName(const std::string& name)
{
  const size_t dash = name.find('-');
  return dash >= 4 && dash != std::string::npos && name.find_first_not_of("0123456789") == dash &&
         name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0;
}

bool WriteWhole(const std::string& path, const std::string& text, std::string& error)
{
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  if (file.flush())
    return true;
  error = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}
} // namespace

bool PrepareRecordingDir(const std::string& dir, std::string& error)
{
  std::error_code failure;
  fs::create_directories(dir, failure);
  if (failure || !fs::is_directory(dir, failure))
  {
    error = "cannot create the recording folder " + dir +
            (failure ? ": " + failure.message() : ": it is not a folder");
    return false;
  }
  for (const auto& entry : fs::directory_iterator(dir, failure))
    if (IsExchangeFileName(entry.path().filename().string()))
    {
      error = "the recording folder " + dir + " already holds a recording; name a new one";
      return false;
    }
  const std::string probe = (fs::path(dir) / ".pvr-host-probe").string();
  std::string reason;
  if (!WriteWhole(probe, "probe\n", reason))
  {
    error = "the recording folder " + dir + " cannot be written: " + reason;
    return false;
  }
  fs::remove(probe, failure);
  return true;
}

bool WriteExchange(const std::string& dir, const Exchange& exchange, std::string& error)
{
  return WriteWhole((fs::path(dir) / ExchangeFileName(exchange)).string(), ExchangeJson(exchange),
                    error);
}

bool ReadRecording(const std::string& dir, std::vector<Exchange>& exchanges, std::string& error)
{
  std::error_code failure;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir, failure))
    if (IsExchangeFileName(entry.path().filename().string()))
      names.push_back(entry.path().filename().string());
  if (failure)
  {
    error = "cannot read the recording folder " + dir + ": " + failure.message();
    return false;
  }
  // Numbers past 9999 have more digits; the number, then the name, keeps the order.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b)
            { return std::make_pair(a.find('-'), a) < std::make_pair(b.find('-'), b); });
  exchanges.clear();
  for (const std::string& name : names)
  {
    std::ifstream file(fs::path(dir) / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    Exchange exchange;
    if (!file || !ParseExchange(text.str(), exchange, error))
    {
      error = dir + "/" + name + ": " + (file ? error : "cannot be read");
      return false;
    }
    exchanges.push_back(std::move(exchange));
  }
  return true;
}
} // namespace tavro_recording
