// The days that guide tests work on.
#include "guide_days.h"

#include <ctime>

namespace test_support
{
namespace
{
constexpr long long kSecondsPerDay = 86400;
} // namespace

long long MidnightAfterToday()
{
  const long long now = static_cast<long long>(std::time(nullptr));
  // The division drops the time of day, so at exactly 86400 this gives 172800: a midnight yields
  // the next one, not itself.
  return (now / kSecondsPerDay + 1) * kSecondsPerDay;
}

std::string ServiceDate(long long instant)
{
  const std::time_t time = static_cast<std::time_t>(instant);
  std::tm date{};
  char text[16] = "";
  // An instant that gmtime_r can't convert leaves the text empty.
  if (gmtime_r(&time, &date) != nullptr)
    std::strftime(text, sizeof text, "%d%m%y", &date);
  return text;
}
} // namespace test_support
