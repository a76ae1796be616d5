// How much of an answer the client reads: bounds that keep the parse of any body within memory.
#pragma once

#include <cstddef>
#include <string_view>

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

// The bounds of the named API function's answers.
const AnswerBounds& BoundsOf(std::string_view function);

// True when the text is no larger and holds no more values than the bounds allow, counted in one
// pass without parsing: each comma, each comment and each opening bracket outside strings starts
// a value (an empty array or object counts one more than it holds).
bool WithinBounds(std::string_view text, const AnswerBounds& bounds);
} // namespace tavro
