// The answer readers from the answer's text: the add-on's parse, then its reader.
#include "answer_text.h"

#include <json/value.h>

#include "json_read.h"

namespace tavro
{
namespace
{
// The reader applied to the parsed text; what an unparsable text reads as otherwise.
template <typename Result, typename Reader>
Result ReadText(const std::string& answer, Reader reader, Result unparsable)
{
  Json::Value root;
  if (!ParseJson(answer, root))
    return unparsable;
  return reader(root);
}
} // namespace

std::optional<SessionCookie> ReadLoginAnswer(const std::string& answer)
{
  return ReadText(
      answer, [](const Json::Value& root) { return ReadLoginAnswer(root); },
      std::optional<SessionCookie>());
}

bool IsSessionExpiredAnswer(const std::string& answer)
{
  return ReadText(
      answer, [](const Json::Value& root) { return IsSessionExpiredAnswer(root); }, false);
}

ChannelList ReadChannelList(const std::string& answer)
{
  return ReadText(
      answer, [](const Json::Value& root) { return ReadChannelList(root); }, ChannelList());
}

EpgEntryList ReadEpgDay(const std::string& answer)
{
  return ReadText(
      answer, [](const Json::Value& root) { return ReadEpgDay(root); }, EpgEntryList());
}

std::string ReadStreamUrl(const std::string& answer)
{
  return ReadText(
      answer, [](const Json::Value& root) { return ReadStreamUrl(root); }, std::string());
}
} // namespace tavro
