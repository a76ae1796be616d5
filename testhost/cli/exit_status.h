// pvr-host's exit statuses, the same for a list of steps and for the session, and the create
// failures that end a run with 3, 4 or 5.
#pragma once

#include <string>
#include <vector>

#include "host.h"

namespace pvrhost_cli
{
struct SignInSeen;
}

namespace pvrhost_cli
{
enum ExitStatus
{
  kDone = 0,
  kCannotLoad = 1,     // no such file, not a library, a missing entry point
  kBadCommandLine = 2, // an option, step or setting, or a file that cannot be written
  kUnreachable = 3,    // the service cannot be reached, or answers the sign-in with neither a
                       // session nor its refusal: an HTTP error, no JSON, nothing within the
                       // add-on's bound, a session no cookie can carry
  kSignInRefused = 4,  // the service refused the sign-in: a whole answer with a success status
                       // whose "error" object has a numeric code other than 11
  kFailedToStart = 5,  // ADDON_Create failed otherwise
};

// The status and one-line message for an ADDON_Create that answered createStatus (not ok) and
// queued these notifications. The add-on reports a broken service and a refused sign-in alike,
// so when it reported either, what the proxy saw of its sign-in tells them apart. route
// describes where the add-on's requests go, as it was before the proxy started.
ExitStatus CreateFailure(int createStatus, const std::vector<pvrhost::Notification>& notifications,
                         const SignInSeen& signIn, const std::string& route, std::string& message);

// Where the add-on's requests go, described, as libcurl finds it in the environment now.
std::string ServiceRouteNow();
// The service's route and whether it accepts a connection, as the session asks before creating.
bool ServiceReachable(std::string& described);
} // namespace pvrhost_cli
