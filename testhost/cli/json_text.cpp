// JSON text for pvr-host's output: members in the order written, text kept byte for byte.
#include "json_text.h"

#include "text_cells.h"

#include <cstdio>

namespace pvrhost_cli
{
namespace
{
void AppendAscii(std::string& out, char c)
{
  switch (c)
  {
  case '"':
    out += "\\\"";
    break;
  case '\\':
    out += "\\\\";
    break;
  case '\n':
    out += "\\n";
    break;
  case '\r':
    out += "\\r";
    break;
  case '\t':
    out += "\\t";
    break;
  default:
    if (static_cast<unsigned char>(c) < 0x20)
    {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    }
    else
      out += c;
  }
}
} // namespace

std::string JsonString(const std::string& bytes)
{
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size();)
  {
    const size_t length = DecodeUtf8At(bytes, i).second;
    if (length == 0)
    {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\udc%02x", static_cast<unsigned char>(bytes[i]));
      out += escape;
      ++i;
    }
    else if (length == 1)
      AppendAscii(out, bytes[i++]);
    else
    {
      out.append(bytes, i, length);
      i += length;
    }
  }
  return out + "\"";
}

std::string JsonArray(const std::vector<std::string>& items)
{
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "" : ",") + items[i];
  return out + "]";
}

// The json goes in as it stands, so it must already be valid JSON; only the key is quoted here. A
// key added twice appears twice.
JsonObject& JsonObject::Raw(const std::string& key, const std::string& json)
{
  if (!m_members.empty())
    m_members += ",";
  m_members += JsonString(key) + ":" + json;
  return *this;
}

JsonObject& JsonObject::Text(const std::string& key, const std::string& bytes)
{
  return Raw(key, JsonString(bytes));
}

JsonObject& JsonObject::Text(const std::string& key, const char* text)
{
  // The explicit std::string picks the other overload; passing text itself would call this one
  // again without end.
  return text == nullptr ? Null(key) : Text(key, std::string(text));
}

JsonObject& JsonObject::Number(const std::string& key, long long value)
{
  return Raw(key, std::to_string(value));
}

JsonObject& JsonObject::Bool(const std::string& key, bool value)
{
  return Raw(key, value ? "true" : "false");
}

JsonObject& JsonObject::Null(const std::string& key)
{
  return Raw(key, "null");
}
} // namespace pvrhost_cli
