// Tolerant reads of jsoncpp values: a member of an unexpected type reads as missing.
#include "json_read.h"

#include <json/reader.h>

#include <cstring>

namespace tavro
{
namespace
{
const Json::Value& NullValue()
{
  static const Json::Value null;
  return null;
}
} // namespace

bool ParseJson(const std::string& text, Json::Value& root)
{
  try
  {
    // The service's answers are read with the classic reader and its default features.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
#pragma GCC diagnostic pop
    // The text is parsed where it lies: the string overload would first copy it whole. Comments
    // are skipped, not kept: kept, each would cost a block beside its value.
    return reader.parse(text.data(), text.data() + text.size(), root, false);
  }
  catch (const std::exception&)
  {
    root = Json::Value();
    return false;
  }
}

const Json::Value& Member(const Json::Value& value, const char* name)
{
  if (!value.isObject())
    return NullValue();
  const Json::Value* member = value.find(name, name + std::char_traits<char>::length(name));
  return member != nullptr ? *member : NullValue();
}

std::string TextMember(const Json::Value& value, const char* name)
{
  const Json::Value& member = Member(value, name);
  if (member.isArray() || member.isObject())
    return std::string();
  return member.asString();
}

void FindMembers(const Json::Value& value, const std::string_view* names, size_t count,
                 const Json::Value** found)
{
  for (size_t i = 0; i < count; ++i)
    found[i] = &NullValue();
  if (!value.isObject())
    return;
  // The object's member names are distinct, and so are the names asked for: a member matches one
  // name at most, a name one member at most, and the pass ends once every name is found.
  size_t left = count;
  const auto end = value.end();
  for (auto member = value.begin(); left > 0 && member != end; ++member)
  {
    const char* keyEnd = nullptr;
    const char* const key = member.memberName(&keyEnd);
    const size_t length = static_cast<size_t>(keyEnd - key);
    for (size_t i = 0; i < count; ++i)
      if (names[i].size() == length && std::memcmp(names[i].data(), key, length) == 0)
      {
        found[i] = &*member;
        --left;
        break;
      }
  }
}

std::string_view TextOf(const Json::Value& member, std::string& scratch)
{
  const char* begin = nullptr;
  const char* end = nullptr;
  if (member.getString(&begin, &end))
    return std::string_view(begin, static_cast<size_t>(end - begin));
  if (member.isArray() || member.isObject())
    scratch.clear();
  else
    scratch = member.asString();
  return scratch;
}

bool TruthOf(const Json::Value& member)
{
  if (!member.isBool() && !member.isNumeric())
    return false;
  return member.asBool();
}

std::optional<int> IntOf(const Json::Value& member)
{
  if (member.isInt()) // the common case, read without the conversion checks below
    return member.asInt();
  if (member.isBool())
    return member.asBool() ? 1 : 0;
  if (!member.isNumeric())
    return 0;
  if (!member.isConvertibleTo(Json::intValue))
    return std::nullopt;
  return member.asInt();
}

std::vector<const Json::Value*> ArrayMember(const Json::Value& value, const char* name)
{
  std::vector<const Json::Value*> elements;
  const Json::Value& member = Member(value, name);
  if (!member.isArray())
    return elements;
  elements.reserve(member.size());
  for (const Json::Value& element : member)
    elements.push_back(&element);
  return elements;
}
} // namespace tavro
