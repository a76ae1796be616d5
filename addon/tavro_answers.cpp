// Reading the service's answers: pure functions from answer text to our values, without HTTP.
#include "tavro_answers.h"

#include <climits>
#include <cstdlib>

#include "json_read.h"

namespace tavro
{
namespace
{
// A byte that would end the cookie or start another header if libcurl sent it as it stands.
bool IsUnsafeCookieByte(unsigned char byte, bool inName)
{
  return byte < 0x20 || byte == 0x7f || byte == ' ' || byte == ';' || (inName && byte == '=');
}

bool IsSafeCookieText(const std::string& text, bool inName)
{
  for (unsigned char byte : text)
    if (IsUnsafeCookieByte(byte, inName))
      return false;
  return true;
}

TavroChannel ReadChannel(const Json::Value& channel, const std::string& groupName)
{
  TavroChannel entry;
  entry.Id = ParseChannelId(TextMember(channel, "id"));
  entry.Name = TextMember(channel, "name");
  entry.IconPath = TextMember(channel, "icon");
  entry.IsRadio = !BoolMember(channel, "is_video");
  entry.GroupName = groupName;
  return entry;
}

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

std::optional<SessionCookie> ReadLoginAnswer(const Json::Value& root)
{
  SessionCookie cookie{TextMember(root, "sid_name"), TextMember(root, "sid")};
  if (cookie.name.empty() || cookie.value.empty())
    return std::nullopt;
  if (!IsSafeCookieText(cookie.name, true) || !IsSafeCookieText(cookie.value, false))
    return std::nullopt;
  return cookie;
}

bool IsSessionExpiredAnswer(const Json::Value& root)
{
  const Json::Value& error = Member(root, "error");
  const Json::Value& code = Member(error, "code");
  // A code beyond the signed 64-bit range is no 11, and converting it would throw.
  return code.isInt64() && code.asInt64() == 11;
}

ChannelList ReadChannelList(const Json::Value& root)
{
  ChannelList channels;
  const std::vector<const Json::Value*> groups = ArrayMember(root, "groups");
  for (const Json::Value* group : groups)
  {
    if (!group->isObject())
      continue; // a null group lists nothing; any other element is no group
    const std::string groupName = TextMember(*group, "name");
    for (const Json::Value* channel : ArrayMember(*group, "channels"))
      if (IsRecord(*channel))
        channels.push_back(ReadChannel(*channel, groupName));
  }
  return channels;
}

EpgEntryList ReadEpgDay(const Json::Value& root)
{
  EpgEntryList entries;
  for (const Json::Value* programme : ArrayMember(root, "epg"))
  {
    if (!IsRecord(*programme))
      continue;
    const std::optional<int> start = IntMember(*programme, "ut_start");
    const std::optional<int> end = IntMember(*programme, "ut_end");
    if (!start || !end)
      continue; // a time that no 32-bit instant can hold: the programme can't be placed
    entries.push_back(TavroEpgEntry{TextMember(*programme, "progname"), *start, *end});
  }
  return entries;
}

std::string ReadStreamUrl(const Json::Value& root)
{
  return TextMember(root, "url");
}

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

std::string RewriteStreamUrl(const std::string& serviceUrl)
{
  if (serviceUrl.empty())
    return std::string();
  // The service names its streams with a seven-byte scheme ("http/ts") that the player
  // does not know; the stream itself is plain HTTP.
  std::string url = "http" + serviceUrl.substr(serviceUrl.size() < 7 ? serviceUrl.size() : 7);
  const std::string::size_type space = url.find(' ');
  if (space != std::string::npos)
    url.erase(space);
  return url;
}

int ParseChannelId(const std::string& text)
{
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}
} // namespace tavro
