// A text of the add-on as Kodi shows it: in the language that the user chose in Kodi, from the
// add-on's strings, and in English when they have none for it or a translation does not fit.
#pragma once

#include <string>
#include <vector>

#include "addon_texts.h"

namespace tavro_kodi
{
// The text in the user's language, with its placeholders filled by the values in order.
std::string Shown(const AddonText& text, const std::vector<std::string>& values = {});
} // namespace tavro_kodi
