// Reading the service's answers: pure functions from the answer as parsed once to our values,
// without HTTP.
//
// No answer, however malformed, makes these throw: a member of an unexpected type reads as
// missing. An answer that does not parse (ParseJson) is no answer and is not read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tavro_types.h"

namespace Json
{
class Value;
}

namespace tavro
{
// The session cookie that a "login" answer hands out.
struct SessionCookie
{
  std::string name;  // "sid_name"
  std::string value; // "sid"
};

// The cookie of a successful sign-in: both members present as non-empty text that is safe to
// put in a Cookie header. Anything else gives no session, which is no refusal by itself
// (IsRefusalAnswer).
std::optional<SessionCookie> ReadLoginAnswer(const Json::Value& root);

// True when the answer is the service's error object: an object with an "error" member.
bool IsErrorAnswer(const Json::Value& root);

// True when a sign-in's answer is the service's refusal: its "error" is an object whose "code"
// is a number other than 11. Only a whole answer with a success status can be one.
bool IsRefusalAnswer(const Json::Value& root);

// True when the answer is the service's error object with code 11: the session has expired.
bool IsSessionExpiredAnswer(const Json::Value& root);

// The channels of a "channel_list" answer, group by group, in answer order.
ChannelList ReadChannelList(const Json::Value& root);

// The address of a channel's icon: none for a channel without one, an absolute http or https
// address as the service gave it, and a path on the service's site behind the site's address.
std::string IconAddress(const std::string& iconPath);

// The programmes of one day's "epg" answer, in answer order.
EpgEntryList ReadEpgDay(const Json::Value& root);

// The "url" member of a "get_url" answer as the service sent it, or empty.
std::string ReadStreamUrl(const Json::Value& root);

// The address that the host's player opens: the seven-byte scheme becomes "http" and the
// player options after the first space are dropped.
std::string RewriteStreamUrl(const std::string& serviceUrl);

// The kind of stream that the service's address names by its scheme: a transport stream for
// "http/ts://" (in any case), none for any other.
StreamKind StreamKindOf(std::string_view serviceUrl);

// The C library's atoi, but defined for every input: a value beyond int is clamped.
int ParseChannelId(std::string_view text);
} // namespace tavro
