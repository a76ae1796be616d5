// The count of an answer's values that enforces its bounds, which keep the parse of any body within
// memory.
#pragma once

#include <string_view>

#include "api_bounds.h"

namespace tavro
{
// True when the text is no larger and holds no more values than the bounds allow, counted in one
// pass without parsing: each comma, each comment and each opening bracket outside strings starts
// a value (an empty array or object counts one more than it holds).
bool WithinBounds(std::string_view text, const AnswerBounds& bounds);
} // namespace tavro
