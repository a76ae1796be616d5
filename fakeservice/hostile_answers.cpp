// Hostile answers: a list of many small values, made to a count of values and a size in bytes.
#include "hostile_answers.h"

#include <algorithm>

namespace tavro_fake
{
namespace
{
constexpr std::size_t kMembers = 26;

// The opening of the body up to its list's first element, with the values it holds so far, and
// the closing that follows the last element.
struct Frame
{
  std::string open;
  std::string close;
  std::size_t values;
};

Frame FrameOf(const std::string& function, HostileShape shape)
{
  if (function == "channel_list")
  {
    if (shape == HostileShape::TinyValues)
      return {R"({"groups":[)", "]}", 2};
    return {R"({"groups":[{"name":"G","channels":[)", "]}]}", 5};
  }
  if (function == "epg")
    return {R"({"epg":[)", "]}", 2};
  const char* member = function == "login" ? "sid" : "url";
  return {std::string("{\"") + member + "\":[", "]}", 2};
}

std::string RecordTextMember(const std::string& function)
{
  return function == "epg" ? "progname" : "name";
}

// Records of up to kMembers text members, each text `text` bytes long, until `values` are used
// up.
void AppendRecords(std::string& body, const std::string& function, std::size_t values,
                   std::size_t text)
{
  const std::string padding(text, 'x');
  bool firstElement = true;
  while (values > 0)
  {
    if (values == 1 && !firstElement)
    {
      body += ",0"; // a record without members would be an empty object, which counts apart
      return;
    }
    body += firstElement ? "{" : ",{";
    firstElement = false;
    --values; // the record itself
    for (std::size_t member = 0; member < kMembers && values > 0; ++member, --values)
    {
      if (member > 0)
        body += ',';
      body += '"';
      body += member == 0 ? RecordTextMember(function) : std::string(1, char('a' + member));
      body += "\":\"";
      body += padding;
      body += '"';
    }
    body += '}';
  }
}
} // namespace

std::string HostileAnswer(const std::string& function, HostileShape shape, std::size_t bytes,
                          std::size_t values)
{
  const Frame frame = FrameOf(function, shape);
  const std::size_t elements = values > frame.values ? values - frame.values : 0;
  std::string body = frame.open;
  body.reserve(std::max(bytes, frame.open.size() + frame.close.size() + 2 * elements));
  if (shape == HostileShape::LongMembers)
  {
    // Each member costs its name, quotes, colon and comma beside its text; each record its braces
    // and comma.
    const std::size_t records = (elements + kMembers) / (kMembers + 1);
    const std::size_t members = elements - records;
    const std::size_t fixed =
        body.size() + frame.close.size() + 3 * records + members * 7 + records * 8;
    AppendRecords(body, function, elements,
                  members > 0 && bytes > fixed ? (bytes - fixed) / members : 0);
  }
  else
  {
    const char* element = shape == HostileShape::NullRecords ? "null" : "0";
    for (std::size_t i = 0; i < elements; ++i)
    {
      if (i > 0)
        body += ',';
      body += element;
    }
  }
  if (body.size() + frame.close.size() < bytes)
    body.append(bytes - body.size() - frame.close.size(), ' ');
  body += frame.close;
  return body;
}
} // namespace tavro_fake
