// pvr-host's exit statuses and the create failures that end a run with 3, 4 or 5.
#include "exit_status.h"

#include "code_names.h"
#include "service_check.h"

// The address that the add-on is built against, as the build gives it.
#ifndef TAVRO_API_BASE_URL
#error "the build names the service's API base address"
#endif

namespace pvrhost_cli
{
namespace
{
constexpr int kConnectSeconds = 10;
const char* const kLoginFailed = "Login to Tavro TV failed.";
} // namespace

bool ServiceReachable(std::string& described)
{
  const ServiceRoute route = RouteTo(TAVRO_API_BASE_URL);
  described = route.Describe();
  return Accepts(route, kConnectSeconds);
}

ExitStatus CreateFailure(int createStatus, const std::vector<pvrhost::Notification>& notifications,
                         bool knownReachable, std::string& message)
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
  std::string route;
  if (!knownReachable && !ServiceReachable(route))
  {
    message = "cannot reach the Tavro TV service at " + route;
    return kUnreachable;
  }
  message = std::string("the Tavro TV service refused the sign-in (\"") + kLoginFailed +
            "\"): check the login and password settings";
  return kSignInRefused;
}
} // namespace pvrhost_cli
