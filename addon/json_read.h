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

// The same text, read in place where the member is text; otherwise the text is made in scratch.
// Valid while both the value and scratch are.
std::string_view TextView(const Json::Value& value, const char* name, std::string& scratch);

// asBool of the member: a number counts as true when not zero; anything else as false.
bool BoolMember(const Json::Value& value, const char* name);

// asInt of the member: an integer or a real in the signed 32-bit range (truncated), a boolean
// as 1 or 0, missing or null as 0, another type as 0. Empty for a number out of range.
std::optional<int> IntMember(const Json::Value& value, const char* name);

// The elements of an array member, in index order; nothing for any other type.
std::vector<const Json::Value*> ArrayMember(const Json::Value& value, const char* name);

// An element that can stand for a record: an object, or null (a record whose members are
// all missing).
inline bool IsRecord(const Json::Value& element)
{
  return element.isObject() || element.isNull();
}
} // namespace tavro
