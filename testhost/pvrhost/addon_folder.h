// An unpacked add-on folder read as the media center reads it: addon.xml names the library for
// this platform, resources/settings.xml gives the settings' defaults.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host.h"

namespace pvrhost
{
struct AddonFolder
{
  std::string id;
  std::string version;
  std::string name;
  std::string libraryPath; // the folder joined with the library that addon.xml names
  // Every setting with an id, in the order settings.xml lists them, with its default ("" when
  // it has none). A folder without settings.xml has none.
  std::vector<std::pair<std::string, std::string>> settingDefaults;
};

// The addon.xml attribute that names the library on the platform this is built for.
const char* LibraryAttribute();

// False with a one-line message when addon.xml is missing or malformed, is not a PVR client or
// names no library for this platform, or when settings.xml is there but malformed.
bool ReadAddonFolder(const std::string& folder, AddonFolder& addon, std::string& error);

// The values of a settings file as the media center keeps it for an add-on in its userdata
// folder: <settings><setting id="login" value="demo"/>...</settings>, or with the value as the
// element's text. False with a one-line message that holds no value.
bool ReadSettingsValues(const std::string& path,
                        std::vector<std::pair<std::string, std::string>>& values,
                        std::string& error);

// Loads a library path, or a folder through its addon.xml, and then hands the host the folder's
// setting defaults (settings given later replace them). A name without a slash is a path in the
// current folder. False with a one-line message for a missing path, the add-on's zip and
// whatever the host cannot load.
bool LoadAddon(Host& host, const std::string& path, std::string& error);
} // namespace pvrhost
