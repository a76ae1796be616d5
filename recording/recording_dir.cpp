// A recording's folder: prepared before anything runs, written an exchange at a time, read whole.
#include "recording_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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

// A new file of mode 0600 whatever the umask. O_EXCL and O_NOFOLLOW keep a name planted
// beforehand (a link to a file elsewhere) from taking the exchange.
bool WriteWhole(const std::string& path, const std::string& text, std::string& error)
{
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && fchmod(fd, 0600) == 0;
  for (size_t done = 0; ok && done < text.size();)
  {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    ok = wrote > 0 || (wrote < 0 && errno == EINTR);
    done += wrote > 0 ? static_cast<size_t>(wrote) : 0;
  }
  if (ok && close(fd) == 0)
    return true;
  error = "cannot write " + path + ": " + std::strerror(errno);
  if (fd >= 0)
    close(fd), unlink(path.c_str());
  return false;
}

// The folder itself, made 0700 whatever the umask; an existing one must be ours and closed to
// everyone else, since it is changed in no way.
bool MakePrivateFolder(std::string dir, std::string& error)
{
  while (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  std::error_code failure;
  const fs::path parent = fs::path(dir).parent_path();
  if (!parent.empty())
    fs::create_directories(parent, failure);
  const bool made = mkdir(dir.c_str(), 0700) == 0 && chmod(dir.c_str(), 0700) == 0;
  struct stat info;
  if (!made && (errno != EEXIST || stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
  {
    error = "cannot create the recording folder " + dir + ": " +
            (errno == EEXIST ? "it is not a folder" : std::strerror(errno));
    return false;
  }
  if (made)
    return true;
  if (info.st_uid != geteuid() || (info.st_mode & 077) != 0)
  {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    error = "the recording folder " + dir + " is open to other users (mode " + mode +
            (info.st_uid != geteuid() ? ", another owner" : "") +
            "): name a new folder, or one of mode 0700 that is yours";
    return false;
  }
  return true;
}
} // namespace

bool PrepareRecordingDir(const std::string& dir, std::string& error)
{
  if (!MakePrivateFolder(dir, error))
    return false;
  std::error_code failure;
  for (const auto& entry : fs::directory_iterator(dir, failure))
    if (IsExchangeFileName(entry.path().filename().string()))
    {
      error = "the recording folder " + dir + " already holds a recording; name a new one";
      return false;
    }
  const std::string probe = (fs::path(dir) / ".pvr-host-probe").string();
  std::string reason;
  fs::remove(probe, failure); // one that a run stopped by force left behind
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
