// Tolerant reads of jsoncpp values: a member of an unexpected type reads as missing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

namespace tavro
{
// Parses the text with jsoncpp's reader and its default features. False when the text does
// not parse, including when the reader throws (it does on very deeply nested input).
bool ParseJson(const std::string& text, Json::Value& root);

// The named member of an object; null for a missing member or when value is no object.
const Json::Value& Member(const Json::Value& value, const char* name);

// asString of the member: text unchanged, a number in decimal, a boolean as "true"/"false";
// missing, null, an array or an object gives "".
std::string TextMember(const Json::Value& value, const char* name);

// The members of an object named in names, found in one pass over its members where a search
// for each would cost more: found[i] is the member named names[i], null when it is missing or
// when value is no object. The names are distinct.
void FindMembers(const Json::Value& value, const std::string_view* names, size_t count,
                 const Json::Value** found);

// The text of TextMember, of the member itself (which may be null), read in place where it is
// text; otherwise the text is made in scratch. Valid while both the member and scratch are.
std::string_view TextOf(const Json::Value& member, std::string& scratch);

// asBool of the member: a number counts as true when not zero; anything else as false.
bool TruthOf(const Json::Value& member);

// asInt of the member: an integer or a real in the signed 32-bit range (truncated), a boolean
// as 1 or 0, missing or null as 0, another type as 0. Empty for a number out of range.
std::optional<int> IntOf(const Json::Value& member);

// The elements of an array member, in index order; nothing for any other type.
std::vector<const Json::Value*> ArrayMember(const Json::Value& value, const char* name);

// An element that can stand for a record: an object, or null (a record whose members are
// all missing).
inline bool IsRecord(const Json::Value& element)
{
  return element.isObject() || element.isNull();
}
} // namespace tavro
