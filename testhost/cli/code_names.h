// What the bare codes of the add-on's answers mean, as pvr-host's human report names them.
#pragma once

#include <string>

namespace pvrhost_cli
{
// ADDON_STATUS, as ADDON_Create, ADDON_GetStatus and ADDON_SetSetting answer: "ok", "permanent
// failure"; "unknown status" past the last one.
std::string AddonStatusName(long long status);
// PVR_ERROR, as the record requests answer: "no error", "not implemented", "failed".
std::string PvrErrorName(long long error);
// The kind of a queued notification: "info", "warning" or "error".
std::string NotificationKind(int type);
} // namespace pvrhost_cli
