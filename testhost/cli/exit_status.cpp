// pvr-host's exit statuses and the create failures that end a run with 3, 4 or 5.
#include "exit_status.h"

#include "code_names.h"
#include "service_check.h"
#include "sign_in.h"

// The address that the add-on is built against, as the build gives it.
#ifndef TAVRO_API_BASE_URL
#error "the build names the service's API base address"
#endif

namespace pvrhost_cli
{
namespace
{
constexpr int kConnectSeconds = 10;
} // namespace

std::string ServiceRouteNow()
{
  return RouteTo(TAVRO_API_BASE_URL).Describe();
}

bool ServiceReachable(std::string& described)
{
  const ServiceRoute route = RouteTo(TAVRO_API_BASE_URL);
  described = route.Describe();
  return Accepts(route, kConnectSeconds);
}

ExitStatus CreateFailure(int createStatus, const std::vector<pvrhost::Notification>& notifications,
                         const SignInSeen& signIn, const std::string& route, std::string& message)
{
  bool signInFailed = false;
  for (const pvrhost::Notification& n : notifications)
    signInFailed = signInFailed || n.text == kLoginFailed;
  if (!signInFailed)
  {
    message = "the add-on did not start: ADDON_Create reported status " +
              std::to_string(createStatus) + " (" + AddonStatusName(createStatus) + ")";
    return kFailedToStart;
  }
  if (signIn.seen)
    return SignInFailure(signIn, route, message);
  // No sign-in crossed the proxy: whether the service takes a connection is all there is to go on.
  std::string now;
  if (!ServiceReachable(now))
  {
    message = "cannot reach the Tavro TV service at " + now;
    return kUnreachable;
  }
  message = SignInRefused();
  return kSignInRefused;
}
} // namespace pvrhost_cli
