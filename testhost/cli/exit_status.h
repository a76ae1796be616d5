// pvr-host's exit statuses, the same for a list of steps and for the session, and the create
// failures that end a run with 3, 4 or 5.
#pragma once

#include <string>
#include <vector>

#include "host.h"

namespace pvrhost_cli
{
enum ExitStatus
{
  kDone = 0,
  kCannotLoad = 1,     // no such file, not a library, a missing entry point
  kBadCommandLine = 2, // an option, step or setting, or a file that cannot be written
  kUnreachable = 3,    // the service cannot be reached
  kSignInRefused = 4,  // the service refused the sign-in
  kFailedToStart = 5,  // ADDON_Create failed otherwise
};

// The status and one-line message for an ADDON_Create that answered createStatus (not ok) and
// queued these notifications. The add-on reports an unreachable service and a refused sign-in
// alike, so when it reported either, a connection to the service is opened here to tell them
// apart, unless the caller already knows that the service was reachable.
ExitStatus CreateFailure(int createStatus, const std::vector<pvrhost::Notification>& notifications,
                         bool knownReachable, std::string& message);

// The service's route and whether it accepts a connection, as the session asks before creating.
bool ServiceReachable(std::string& described);
} // namespace pvrhost_cli
