#include "shown_text.h"

#include <kodi/AddonBase.h>

#include "text_fill.h"

namespace tavro_kodi
{
// Kodi answers the string of the language chosen now, so that a change of language shows at the
// next text, with no restart.
std::string Shown(const AddonText& text, const std::vector<std::string>& values)
{
  return FillTranslated(kodi::addon::GetLocalizedString(text.id, text.english), text.english,
                        values);
}
} // namespace tavro_kodi
