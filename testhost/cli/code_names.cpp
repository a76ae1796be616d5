// What the bare codes of the add-on's answers mean, as pvr-host's human report names them.
#include "code_names.h"

#include <iterator>

namespace pvrhost_cli
{
// Turns numeric codes into words by using each as an index into a fixed table, so the order of a
// table's entries is the mapping itself. The range is checked before the lookup, and a code
// outside it gets a fallback text.
std::string AddonStatusName(long long status)
{
  static const char* const names[] = {
      "ok",      "lost connection",      "needs a restart",  "needs settings",
      "unknown", "needs saved settings", "permanent failure"};
  return status >= 0 && status < static_cast<long long>(std::size(names)) ? names[status]
                                                                          : "unknown status";
}

std::string PvrErrorName(long long error)
{
  static const char* const names[] = {
      "no error", "unknown",         "not implemented",    "server error",      "server timeout",
      "rejected", "already present", "invalid parameters", "recording running", "failed"};
  // Error codes run downwards from zero, so the sign is flipped for the index: -3 gives names[3],
  // "server error".
  return error <= 0 && -error < static_cast<long long>(std::size(names)) ? names[-error]
                                                                         : "unknown error code";
}

std::string NotificationKind(int type)
{
  static const char* const kinds[] = {"info", "warning", "error"};
  return type >= 0 && type < static_cast<int>(std::size(kinds)) ? kinds[type] : "unknown kind";
}
} // namespace pvrhost_cli
