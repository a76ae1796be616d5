// How much of each API function's answer the client reads, and how long one of its calls may
// last: the one table that the client and pvr-host's recording proxy both follow.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "api_names.h"
#include "build_config.h"

namespace tavro
{
// jsoncpp keeps every value of a parsed answer in a tree node of its own, about 100 bytes on
// x86-64 (60 on 32-bit ARM) with the text it holds besides, so that a body of tiny values costs
// some fifty times its size. A function's answers are bounded in bytes and in values, each a few
// times the largest real answer, so that the parse of any body that passes stays well under
// 128 MiB.
// Nesting is bounded by the reader itself, which gives up past 1,000 levels.
// One call also ends within its time, its redirects included: the media center waits on it.
struct AnswerBounds
{
  std::size_t bytes;  // the body's size
  std::size_t values; // the JSON values it holds
  long seconds;       // one call's time, from its first connect to its last byte
};

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// A catalogue of 50,000 channels is about 5 MiB and 250,000 values (five a channel); these let
// through some 90,000 channels; what the worst answer at both bounds costs is the benchmark's
// worst-answer row. Its time lets 5 MiB come at 64 KiB/s, a slow mobile link's.
inline constexpr AnswerBounds kCatalogueBounds{8 * kMiB, 512 * kKiB, TAVRO_LONG_CALL_TIME};
// A guide day of five-minute programmes is some 40 KiB and 3,000 values. The media center asks
// for it on a thread of its own, which its quit waits for: its time lets the 1 MiB come at
// 64 KiB/s.
inline constexpr AnswerBounds kGuideDayBounds{1 * kMiB, 64 * kKiB, TAVRO_GUIDE_CALL_TIME};
// A sign-in, a stream address and the service's error objects are a few members: the time is the
// service's, not the link's. The media center's start-up and the player's tune wait on them.
inline constexpr AnswerBounds kSmallBounds{64 * kKiB, 4 * kKiB, TAVRO_SHORT_CALL_TIME};
// The sign-out at the client's end is a courtesy to the service, which a quit waits for.
inline constexpr AnswerBounds kSignOutBounds{64 * kKiB, 4 * kKiB, TAVRO_SIGN_OUT_TIME};

// The most that any one answer may take: a hop of a redirect is known by its address alone,
// which may name any function, so a proxy in between lets each request take this much.
constexpr AnswerBounds Widest(std::initializer_list<AnswerBounds> all)
{
  AnswerBounds widest{0, 0, 0};
  for (const AnswerBounds& bounds : all)
  {
    widest.bytes = bounds.bytes > widest.bytes ? bounds.bytes : widest.bytes;
    widest.values = bounds.values > widest.values ? bounds.values : widest.values;
    widest.seconds = bounds.seconds > widest.seconds ? bounds.seconds : widest.seconds;
  }
  return widest;
}
inline constexpr AnswerBounds kLargestBounds =
    Widest({kCatalogueBounds, kGuideDayBounds, kSmallBounds, kSignOutBounds});

// The bounds of the named API function's answers.
inline const AnswerBounds& BoundsOf(std::string_view function)
{
  if (function == api::kChannelList)
    return kCatalogueBounds;
  if (function == api::kEpg)
    return kGuideDayBounds;
  if (function == api::kLogout)
    return kSignOutBounds;
  return kSmallBounds;
}
} // namespace tavro
