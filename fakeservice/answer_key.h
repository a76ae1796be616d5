// Which requests a scripted answer is for: those of a function, or only those of its requests
// whose query holds some values, such as a date.
#pragma once

#include "fake_service.h"

#include <string>
#include <utility>
#include <vector>

namespace tavro_fake
{
struct AnswerKey
{
  std::string function;
  std::vector<std::pair<std::string, std::string>> values; // each in the query, decoded
  bool Fits(const Request& request) const;
};

// "FUNCTION" or "FUNCTION?NAME=VALUE[&NAME=VALUE]...", the values percent-decoded as a request's
// are. False when the function is empty or holds a ':', or a pair has no '=' or no name.
bool ParseAnswerKey(const std::string& text, AnswerKey& key);
} // namespace tavro_fake
