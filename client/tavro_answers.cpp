// Reading the service's answers: pure functions from the parsed answer to our values, without HTTP.
#include "tavro_answers.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "build_config.h"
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

// A group's name and its channels' elements; a group without a "channels" array lists nothing.
struct GroupElements
{
  const Json::Value* name;
  const Json::Value* channels;
};

std::vector<GroupElements> GroupsWithChannels(const Json::Value& root)
{
  static constexpr std::string_view kNames[] = {"name", "channels"};
  std::vector<GroupElements> groups;
  for (const Json::Value* group : ArrayMember(root, "groups"))
  {
    if (!group->isObject())
      continue; // a null group lists nothing; any other element is no group
    const Json::Value* member[2];
    FindMembers(*group, kNames, 2, member);
    if (!member[1]->isArray())
      continue;
    groups.push_back(GroupElements{member[0], member[1]});
  }
  return groups;
}

TavroChannel ReadChannel(const Json::Value& channel, const std::string& groupName)
{
  static constexpr std::string_view kNames[] = {"id", "name", "icon", "is_video"};
  const Json::Value* member[4];
  FindMembers(channel, kNames, 4, member);
  std::string scratch;
  TavroChannel read;
  read.Id = ParseChannelId(TextOf(*member[0], scratch));
  read.Name = TextOf(*member[1], scratch);
  read.IconPath = TextOf(*member[2], scratch);
  read.IsRadio = !TruthOf(*member[3]);
  read.GroupName = groupName;
  return read;
}

// A scheme may come in either case ("HTTP://" is as absolute as "http://").
bool IsAbsoluteWebAddress(const std::string& text)
{
  const auto sameLetter = [](char lower, char byte)
  { return lower == std::tolower(static_cast<unsigned char>(byte)); };
  for (const std::string_view scheme : {"http://", "https://"})
    if (text.size() >= scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), text.begin(), sameLetter))
      return true;
  return false;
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

bool IsErrorAnswer(const Json::Value& root)
{
  return root.isObject() && root.isMember("error");
}

bool IsRefusalAnswer(const Json::Value& root)
{
  const Json::Value& code = Member(Member(root, "error"), "code");
  return code.isNumeric() && !IsSessionExpiredAnswer(root);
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
  const std::vector<GroupElements> groups = GroupsWithChannels(root);
  size_t elements = 0;
  for (const GroupElements& group : groups)
    elements += group.channels->size();
  std::vector<TavroChannel> channels;
  channels.reserve(elements); // unless some elements are no records
  std::string scratch;
  for (const GroupElements& group : groups)
  {
    const std::string groupName(TextOf(*group.name, scratch));
    for (const Json::Value& channel : *group.channels)
      if (IsRecord(channel))
        channels.push_back(ReadChannel(channel, groupName));
  }
  return ChannelList(std::move(channels));
}

std::string IconAddress(const std::string& iconPath)
{
  if (iconPath.empty() || IsAbsoluteWebAddress(iconPath))
    return iconPath;
  return TAVRO_SITE_URL + iconPath;
}

EpgEntryList ReadEpgDay(const Json::Value& root)
{
  static constexpr std::string_view kNames[] = {"progname", "ut_start", "ut_end"};
  EpgEntryList entries;
  std::string scratch;
  const std::vector<const Json::Value*> programmes = ArrayMember(root, "epg");
  entries.reserve(programmes.size());
  for (const Json::Value* programme : programmes)
  {
    if (!IsRecord(*programme))
      continue;
    const Json::Value* member[3];
    FindMembers(*programme, kNames, 3, member);
    const std::optional<int> start = IntOf(*member[1]);
    const std::optional<int> end = IntOf(*member[2]);
    if (!start || !end)
      continue; // a time that no 32-bit instant can hold: the programme can't be placed
    entries.push_back(TavroEpgEntry{std::string(TextOf(*member[0], scratch)), *start, *end});
  }
  return entries;
}

std::string ReadStreamUrl(const Json::Value& root)
{
  return TextMember(root, "url");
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

StreamKind StreamKindOf(std::string_view serviceUrl)
{
  constexpr std::string_view kTransportStream = "http/ts://";
  if (serviceUrl.size() < kTransportStream.size())
    return StreamKind::Unnamed;
  for (size_t at = 0; at < kTransportStream.size(); ++at)
    if (std::tolower(static_cast<unsigned char>(serviceUrl[at])) != kTransportStream[at])
      return StreamKind::Unnamed;
  return StreamKind::TransportStream;
}

int ParseChannelId(std::string_view text)
{
  // As strtoll reads in the C locale: blanks, a sign, then decimal digits up to the first other
  // byte. The magnitude stops growing past the int range, so it never overflows.
  const long long kBeyond = static_cast<long long>(INT_MAX) + 2;
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
    ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+'))
    ++at;
  long long magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    magnitude = std::min(kBeyond, magnitude * 10 + (text[at] - '0'));
  const long long value = negative ? -magnitude : magnitude;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
} // namespace tavro
