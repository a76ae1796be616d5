// What pvr-host's proxy saw of the add-on's sign-in, and what that says about a failed create.
//
// The add-on reports every failed sign-in alike (status 6 and one notification), so the host
// reads the exchange itself: only the service's own answer can refuse an account.
#include "sign_in.h"

#include <json/json.h>

namespace pvrhost_cli
{
namespace
{
// The service's answers as the add-on reads them: the classic reader, its default features.
bool IsJsonObject(const std::string& text, Json::Value& root)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::Reader reader;
#pragma GCC diagnostic pop
  try
  {
    return reader.parse(text.data(), text.data() + text.size(), root, false) && root.isObject();
  }
  catch (const std::exception&)
  {
    return false; // nesting deeper than the reader takes
  }
}

bool HasText(const Json::Value& root, const char* name)
{
  const Json::Value& member = root[name];
  return (member.isString() || member.isIntegral()) && !member.asString().empty();
}

// The media type as the answer named it, printable and short: it comes from whoever answered.
std::string MediaType(const std::string& contentType)
{
  std::string type;
  for (const char c : contentType.substr(0, contentType.find(';')))
    if (c > ' ' && c < 0x7f && type.size() < 60)
      type += c;
  return type.empty() ? "no content type" : type;
}

// The service's refusal: an "error" object whose "code" is a number, and not the expiry's 11.
bool IsRefusal(const Json::Value& root)
{
  const Json::Value& error = root["error"];
  if (!error.isObject())
    return false;
  const Json::Value& code = error["code"];
  return code.isNumeric() && code.asDouble() != 11;
}

std::string Answer(const SignInSeen& signIn)
{
  return "HTTP " + std::to_string(signIn.status) + ", " + MediaType(signIn.contentType) + ", " +
         std::to_string(signIn.bytes) + (signIn.bytes == 1 ? " byte" : " bytes");
}
} // namespace

SignInSeen ObserveSignIn(const tavro_recording::Exchange& raw, bool unreachable, bool timedOut)
{
  SignInSeen signIn;
  signIn.seen = true;
  signIn.answered = true;
  signIn.status = raw.status;
  signIn.contentType = raw.contentType;
  signIn.bytes = raw.body.size();
  signIn.unreachable = unreachable;
  signIn.timedOut = timedOut;
  signIn.error = raw.error;
  Json::Value root;
  signIn.json = raw.status != 0 && IsJsonObject(raw.body, root);
  signIn.session = signIn.json && HasText(root, "sid") && HasText(root, "sid_name");
  signIn.refusal = signIn.json && IsRefusal(root);
  return signIn;
}

std::string SignInRefused()
{
  return std::string("the Tavro TV service refused the sign-in (\"") + kLoginFailed +
         "\"): check the login and password settings";
}

ExitStatus SignInFailure(const SignInSeen& signIn, const std::string& route, std::string& message)
{
  const std::string from = " from the Tavro TV service at " + route;
  if (signIn.unreachable)
    message = "cannot reach the Tavro TV service at " + route;
  else if (!signIn.answered || signIn.timedOut)
    message = "no answer to the sign-in within the add-on's time bound" + from;
  else if (signIn.status == 0)
    message = "the connection closed with no answer to the sign-in (" + signIn.error + ")" + from;
  // An error status is no refusal whatever its body: a load balancer sends its own JSON with a
  // busy status, and a moved API's "not found" must not look like a wrong password.
  else if (signIn.status < 200 || signIn.status > 299)
    message =
        "the sign-in got an HTTP error, not the service's answer (" + Answer(signIn) + ")" + from;
  else if (!signIn.error.empty())
    message =
        "the sign-in's answer broke off (" + Answer(signIn) + ": " + signIn.error + ")" + from;
  else if (!signIn.json)
    message =
        "the sign-in got an answer that is not the service's JSON (" + Answer(signIn) + ")" + from;
  else if (signIn.session)
    message = "the sign-in got a session that the add-on cannot send back as a cookie" + from;
  else if (!signIn.refusal)
    message = "the sign-in's answer held neither a session nor the service's refusal (" +
              Answer(signIn) + ")" + from;
  else
  {
    message = SignInRefused();
    return kSignInRefused;
  }
  return kUnreachable;
}
} // namespace pvrhost_cli
