// The days that guide tests work on. The add-on dates "today" by the clock: from today on, the
// first date without programmes ends a window, and a date gone by without any does not.
#pragma once

#include <string>

namespace test_support
{
// The midnight, UTC, that begins the day after today's: the dates from it on stay today's or
// later for as long as a test runs, across a midnight too.
long long MidnightAfterToday();
// The UTC date of the instant as the service writes it: ddmmyy.
std::string ServiceDate(long long instant);
} // namespace test_support
