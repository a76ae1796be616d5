// The time that now stands for: the clock, or the time that --now fixes.
#pragma once

namespace pvrhost_cli
{
void FixNow(long long unixTime);
long long Now();
} // namespace pvrhost_cli
