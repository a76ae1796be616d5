// Which live accounts of this process sign in with which login. Two with one login would sign
// each other out, again and again, on a service that keeps one session per account: the one that
// comes second does not sign in.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavro_kodi
{
class LoginClaims
{
public:
  // Claims the login for the holder, of the account numbered so and shown as name; the name of
  // another account that claimed it already, and then nothing is claimed. Two holders of one
  // account hold it side by side, as while Kodi makes an account's instance anew.
  std::optional<std::string> Claim(const std::string& login, unsigned account, const void* holder,
                                   const std::string& name);
  void Release(const void* holder);

  // The claims of every instance of this process.
  static LoginClaims& OfProcess();

private:
  struct Held
  {
    std::string login;
    unsigned account;
    const void* holder;
    std::string name;
  };
  std::mutex m_mutex; // guards m_held: Kodi creates and destroys instances on its threads
  std::vector<Held> m_held;
};

// A login claimed for as long as it lives; its constructor throws Taken when another holds it.
class LoginClaim
{
public:
  struct Taken
  {
    std::string by; // the name of the account that holds the login
  };
  LoginClaim(LoginClaims& claims, const std::string& login, unsigned account,
             const std::string& name);
  ~LoginClaim();
  LoginClaim(const LoginClaim&) = delete;
  LoginClaim& operator=(const LoginClaim&) = delete;

private:
  LoginClaims& m_claims;
};
} // namespace tavro_kodi
