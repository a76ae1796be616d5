// The login and password that one account's sign-in uses.
#pragma once

#include <string>

namespace tavro_kodi
{
struct Account
{
  std::string login;
  std::string password;
};
} // namespace tavro_kodi
