// Tolerant reads of jsoncpp values: a member of an unexpected type reads as missing.
#include "json_read.h"

#include <json/reader.h>

namespace tavro
{
namespace
{
// Member hands this out by reference, so it has to outlive the call, and one shared constant
// serves each miss.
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
    return reader.parse(text, root);
  }
  catch (const std::exception&)
  {
    // A parse that throws midway may leave root partly built, so it is reset to null.
    root = Json::Value();
    return false;
  }
}

const Json::Value& Member(const Json::Value& value, const char* name)
{
  // jsoncpp's find throws on a value that is neither an object nor null, such as a text or an
  // array.
  if (!value.isObject())
    return NullValue();
  const Json::Value* member = value.find(name, name + std::char_traits<char>::length(name));
  return member != nullptr ? *member : NullValue();
}

std::string TextMember(const Json::Value& value, const char* name)
{
  const Json::Value& member = Member(value, name);
  // asString throws for these two types, while null becomes "".
  if (member.isArray() || member.isObject())
    return std::string();
  return member.asString();
}

std::string_view TextView(const Json::Value& value, const char* name, std::string& scratch)
{
  const Json::Value& member = Member(value, name);
  const char* begin = nullptr;
  const char* end = nullptr;
  // Succeeds for text alone and copies nothing: the view points into the value's own storage.
  if (member.getString(&begin, &end))
    return std::string_view(begin, static_cast<size_t>(end - begin));
  if (member.isArray() || member.isObject())
    scratch.clear();
  else
    scratch = member.asString();
  // Reusing scratch for a second member can overwrite the text that an earlier view shows.
  return scratch;
}

bool BoolMember(const Json::Value& value, const char* name)
{
  const Json::Value& member = Member(value, name);
  if (!member.isBool() && !member.isNumeric())
    return false;
  return member.asBool();
}

std::optional<int> IntMember(const Json::Value& value, const char* name)
{
  const Json::Value& member = Member(value, name);
  if (member.isBool())
    return member.asBool() ? 1 : 0;
  // A text such as "12" is not converted: it gives 0, just as a missing member does.
  if (!member.isNumeric())
    return 0;
  // asInt would throw out of range: 3000000000 ends here as empty, while 7.9 passes and becomes 7.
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
  // The pointers lead into the parsed tree, so they hold only while it lives unchanged.
  for (const Json::Value& element : member)
    elements.push_back(&element);
  return elements;
}
} // namespace tavro
