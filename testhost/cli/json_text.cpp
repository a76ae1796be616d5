// JSON text for pvr-host's output: members in the order written, text kept byte for byte.
#include "json_text.h"

#include <cstdio>

namespace pvrhost_cli
{
namespace
{
// The length of the valid UTF-8 sequence that starts at i, or 0 when the byte there starts none.
size_t Utf8Length(const std::string& s, size_t i)
{
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  unsigned min = 0;
  unsigned code = 0;
  if (lead < 0x80)
    return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, min = 0x80, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, min = 0x800, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, min = 0x10000, code = lead & 0x07;
  else
    return 0;
  if (i + length > s.size())
    return 0;
  for (size_t k = 1; k < length; ++k)
  {
    if ((byte(i + k) & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, encoded surrogates and code points past U+10FFFF are not valid UTF-8.
  if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
    return 0;
  return length;
}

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
    const size_t length = Utf8Length(bytes, i);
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
