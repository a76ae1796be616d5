// The fuzz targets: each feeds the text to the reader that the add-on runs on that answer.
#include "answer_targets.h"

#include "answer_bounds.h"
#include "answer_text.h"
#include "json_read.h"
#include "request_text.h"
#include "tavro_answers.h"

namespace tavro_fuzz
{
namespace
{
// The session cookie goes into the Cookie header of every later request. No byte of the header
// may end it (CR, LF, or NUL, where libcurl's C string stops) or start another cookie (';').
bool Login(const std::string& answer)
{
  const std::optional<tavro::SessionCookie> cookie = tavro::ReadLoginAnswer(answer);
  if (!cookie)
    return true;
  const std::string header = tavro::BuildCookieText({{cookie->name, cookie->value}});
  return header.find_first_of(std::string("\r\n\0;", 4)) == std::string::npos;
}

// The number 11 may be written in many ways (1.1e1, 110e-1), so only the sanitizers judge.
bool SessionExpired(const std::string& answer)
{
  tavro::IsSessionExpiredAnswer(answer);
  return true;
}

// A record of the answer's tree, counted without the reader: an object or a null element.
bool IsRecordElement(const Json::Value& element)
{
  return element.isObject() || element.isNull();
}

// The member of an object, or null.
const Json::Value& MemberOf(const Json::Value& value, const char* name)
{
  static const Json::Value null;
  return value.isObject() && value.isMember(name) ? value[name] : null;
}

// Every record among the elements of each group's "channels" array is one channel, whatever its
// members hold: the reader neither drops nor makes up any.
bool ChannelList(const std::string& answer)
{
  Json::Value root;
  if (!tavro::ParseJson(answer, root))
    return tavro::ReadChannelList(answer).size() == 0;
  std::size_t records = 0;
  const Json::Value& groups = MemberOf(root, "groups");
  if (groups.isArray())
    for (const Json::Value& group : groups)
    {
      const Json::Value& channels = MemberOf(group, "channels");
      if (channels.isArray())
        for (const Json::Value& channel : channels)
          records += IsRecordElement(channel);
    }
  return tavro::ReadChannelList(answer).size() == records;
}

// A time that a 32-bit instant holds, or that reads as 0: missing, null, text, array, object.
bool IsPlaceableTime(const Json::Value& time)
{
  if (!time.isNumeric() || time.isBool())
    return true;
  const double seconds = time.asDouble();
  return seconds >= -2147483648.0 && seconds <= 2147483647.0;
}

// Every record of "epg" whose two times can be placed is one programme, in order of the answer.
bool EpgDay(const std::string& answer)
{
  Json::Value root;
  if (!tavro::ParseJson(answer, root))
    return tavro::ReadEpgDay(answer).empty();
  std::size_t programmes = 0;
  const Json::Value& epg = MemberOf(root, "epg");
  if (epg.isArray())
    for (const Json::Value& programme : epg)
      programmes += IsRecordElement(programme) &&
                    IsPlaceableTime(MemberOf(programme, "ut_start")) &&
                    IsPlaceableTime(MemberOf(programme, "ut_end"));
  return tavro::ReadEpgDay(answer).size() == programmes;
}

// The player gets a plain HTTP address without the service's player options.
bool IsPlayerAddress(const std::string& serviceUrl, const std::string& url)
{
  if (serviceUrl.empty())
    return url.empty();
  return url.compare(0, 4, "http") == 0 && url.find(' ') == std::string::npos &&
         url.size() <= 4 + (serviceUrl.size() > 7 ? serviceUrl.size() - 7 : 0);
}

// The answer as a "get_url" answer, and as the address inside one.
bool StreamUrl(const std::string& answer)
{
  const std::string serviceUrl = tavro::ReadStreamUrl(answer);
  return IsPlayerAddress(serviceUrl, tavro::RewriteStreamUrl(serviceUrl)) &&
         IsPlayerAddress(answer, tavro::RewriteStreamUrl(answer));
}
// The count before the parse never lets through more values than the reader then keeps: a text
// that parses to n values is past a bound of n - 1.
bool AnswerBounds(const std::string& answer)
{
  Json::Value root;
  if (!tavro::ParseJson(answer, root))
    return true;
  const size_t values = ValueCount(root);
  return values < 2 ||
         !tavro::WithinBounds(answer, tavro::AnswerBounds{answer.size(), values - 1, 0});
}
} // namespace

const std::vector<Target>& Targets()
{
  static const std::vector<Target> targets = {
      {"login", Login},    {"session_expired", SessionExpired}, {"channel_list", ChannelList},
      {"epg_day", EpgDay}, {"stream_url", StreamUrl},           {"answer_bounds", AnswerBounds}};
  return targets;
}

std::size_t ValueCount(const Json::Value& value)
{
  std::size_t count = 1;
  if (value.isArray() || value.isObject())
    for (const Json::Value& element : value)
      count += ValueCount(element);
  return count;
}

const Target* FindTarget(const std::string& name)
{
  for (const Target& target : Targets())
    if (name == target.name)
      return &target;
  return nullptr;
}
} // namespace tavro_fuzz
