// Which requests a scripted answer is for: those of a function, or only those of its requests
// whose query holds some values, such as a date.
#include "answer_key.h"

#include "request_target.h"

#include <algorithm>

namespace tavro_fake
{
bool AnswerKey::Fits(const Request& request) const
{
  return request.function == function &&
         std::all_of(values.begin(), values.end(),
                     [&request](const std::pair<std::string, std::string>& value) {
                       return request.HasParam(value.first) &&
                              request.Param(value.first) == value.second;
                     });
}

bool ParseAnswerKey(const std::string& text, AnswerKey& key)
{
  const auto mark = text.find('?');
  key.function = text.substr(0, mark);
  key.values.clear();
  if (key.function.empty() || key.function.find(':') != std::string::npos)
    return false;
  if (mark == std::string::npos)
    return true;
  const std::string query = text.substr(mark + 1);
  std::size_t begin = 0;
  do
  {
    const std::size_t end = std::min(query.find('&', begin), query.size());
    const std::string pair = query.substr(begin, end - begin);
    const auto equals = pair.find('=');
    if (equals == std::string::npos || equals == 0 || pair.find(':') != std::string::npos)
      return false;
    key.values.emplace_back(tavro_recording::PercentDecode(pair.substr(0, equals)),
                            tavro_recording::PercentDecode(pair.substr(equals + 1)));
    begin = end + 1;
  } while (begin <= query.size());
  return true;
}
} // namespace tavro_fake
