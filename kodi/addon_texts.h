// The texts that the Kodi add-on shows its user, each by its id in the add-on's strings.po
// (resources/language/resource.language.*/strings.po), with its English text, which Kodi's
// strings fall back on. The ids: 30000-30099 the settings' labels (settings.xml names them),
// 30100-30199 the add-on's own messages, listed here. A new message takes the next free id,
// goes into kShownTexts, into the English strings.po with its text word for word and into every
// other language's, translated (docs/maintainers.md tells the steps); a text with values takes
// "%s" or "%d" placeholders, filled in order (text_fill.h).
#pragma once

#include "product_texts.h"

namespace tavro_kodi
{
struct AddonText
{
  unsigned int id;     // the string's id, "#30100" in strings.po
  const char* english; // its English text, the product's own
};

// The notification for a sign-in that the service refused.
inline constexpr AddonText kLoginFailedText{30100, tavro_frontend::kLoginFailed};
// The notification for an add-on whose login or password is not set yet.
inline constexpr AddonText kEnterSettingsText{30101, tavro_frontend::kEnterSettings};

// A tune that got no stream address, its one value the channel's name as Kodi shows it: Kodi
// heads an error's notification with the add-on's name whatever heading it is given.
inline constexpr AddonText kNoStreamNamedText{30102,
                                              "%s: no stream, as Tavro TV named none for it."};
inline constexpr AddonText kNoStreamUnreachableText{
    30103, "%s: no stream, as Tavro TV cannot be reached."};
inline constexpr AddonText kNoStreamRefusedText{30104, "%s: no stream, as Tavro TV refused it."};
inline constexpr AddonText kNoStreamLoginRefusedText{
    30105, "%s: no stream, as Tavro TV refused the login."};
inline constexpr AddonText kNoStreamNotSignedInText{
    30106, "%s: no stream, as the add-on is not signed in to Tavro TV yet."};
inline constexpr AddonText kNoStreamLateText{30107,
                                             "%s: no stream, as Tavro TV did not answer in time."};
inline constexpr AddonText kNoStreamUnusableText{
    30108, "%s: no stream, as Tavro TV's answer could not be used."};
inline constexpr AddonText kNoStreamTooLongText{
    30109, "%s: no stream, as its address is too long for Kodi."};
// An account whose login another account, named by its one value, holds already.
inline constexpr AddonText kSameLoginText{
    30110, "\"%s\" signs in with the same login, and the service keeps one session per login: "
           "this account does not sign in."};

// Every message above, which the English strings.po must hold as it is.
inline constexpr AddonText kShownTexts[] = {
    kLoginFailedText,         kEnterSettingsText,   kNoStreamNamedText,
    kNoStreamUnreachableText, kNoStreamRefusedText, kNoStreamLoginRefusedText,
    kNoStreamNotSignedInText, kNoStreamLateText,    kNoStreamUnusableText,
    kNoStreamTooLongText,     kSameLoginText};
} // namespace tavro_kodi
