// The mistakes in a command line that pvr-host finds before it loads or runs anything.
#include "preflight.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "addon_folder.h"

namespace pvrhost_cli
{
namespace
{
bool IsFolder(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder that lists its settings names every id the add-on reads; another name is a typo
// that the add-on would never ask for.
bool CheckSettings(const Options& options, std::string& error)
{
  if (!IsFolder(options.addonPath))
    return true;
  pvrhost::AddonFolder folder;
  std::string unread;
  // A folder that cannot be read is the load's to report, with its own status.
  if (!pvrhost::ReadAddonFolder(options.addonPath, folder, unread) ||
      folder.settingDefaults.empty())
    return true;
  std::set<std::string> known;
  std::string listed;
  for (const auto& setting : folder.settingDefaults)
    if (known.insert(setting.first).second)
      listed += (listed.empty() ? "" : ", ") + setting.first;
  for (const auto& setting : options.settings)
    if (known.count(setting.first) == 0)
    {
      error = "unknown setting " + WithoutValue(setting.first) + ": the add-on folder's " +
              "resources/settings.xml lists " + listed;
      return false;
    }
  return true;
}
} // namespace

bool CanWrite(const std::string& path, std::string& why)
{
  struct stat info;
  const bool existed = stat(path.c_str(), &info) == 0;
  if (existed && S_ISDIR(info.st_mode))
  {
    why = "it is a folder";
    return false;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0)
  {
    why = std::strerror(errno);
    return false;
  }
  close(fd);
  if (!existed)
    unlink(path.c_str());
  return true;
}

bool CheckBeforeRunning(const Options& options, std::string& error)
{
  std::string why;
  if (!options.htmlPath.empty() && !CanWrite(options.htmlPath, why))
  {
    error = "cannot write the guide page " + options.htmlPath + ": " + why;
    return false;
  }
  return CheckSettings(options, error);
}
} // namespace pvrhost_cli
