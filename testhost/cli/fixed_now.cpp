// The time that now stands for: the clock, or the time that --now fixes, so that a session and
// its guide requests can be made again alike, as a replayed recording needs.
#include "fixed_now.h"

#include <atomic>
#include <ctime>

namespace pvrhost_cli
{
namespace
{
std::atomic<bool> g_fixed{false};
std::atomic<long long> g_now{0};
} // namespace

void FixNow(long long unixTime)
{
  g_now = unixTime;
  g_fixed = true;
}

long long Now()
{
  return g_fixed ? g_now.load() : static_cast<long long>(std::time(nullptr));
}
} // namespace pvrhost_cli
