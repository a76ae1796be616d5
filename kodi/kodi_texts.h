// The Kodi front end's own texts that a user sees, beside the product's (product_texts.h). Each
// is also a string of the add-on's strings.po, under the id named beside it.
#pragma once

namespace tavro_kodi
{
// #30110: the notification, headed by the account's name, of an account whose login another
// account (named by %s) holds already.
inline constexpr const char* kSameLogin =
    "\"%s\" signs in with the same login, and the service keeps one session per login: this "
    "account does not sign in.";
} // namespace tavro_kodi
