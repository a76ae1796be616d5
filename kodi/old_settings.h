// The add-on-wide settings file of the releases before accounts, addon_data/pvr.tavrotv/
// settings.xml as Kodi wrote it: the login and password that the first account takes over.
#pragma once

#include <cstddef>
#include <string>

#include "account.h"

namespace tavro_kodi
{
// Kodi's settings files of one add-on are a few hundred bytes; a larger one is not read.
constexpr std::size_t kMostOldSettingsBytes = 64 * 1024;

// The login and password of the text of such a file: Kodi's settings of version 2
// (<setting id="login">VALUE</setting>, <setting id="login" default="true" />) and of version 1
// (<setting id="login" value="VALUE" />), with XML's entities read. What is missing reads empty.
Account ReadOldSettings(const std::string& text);
// The same of the file at the path; empty when it is missing, unreadable or past the bound.
Account ReadOldSettingsFile(const std::string& path);
} // namespace tavro_kodi
