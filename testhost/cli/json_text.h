// JSON text for pvr-host's output: members in the order written, text kept byte for byte.
#pragma once

#include <string>
#include <vector>

namespace pvrhost_cli
{
// The bytes as a quoted JSON string. Valid UTF-8 is kept; every byte that is not part of valid
// UTF-8 becomes the escape \udcXX (XX its value, lower-case hex), so that nothing is lost.
std::string JsonString(const std::string& bytes);
std::string JsonArray(const std::vector<std::string>& items);

// An object whose members keep the order in which they were added.
class JsonObject
{
public:
  JsonObject& Raw(const std::string& key, const std::string& json);
  JsonObject& Text(const std::string& key, const std::string& bytes);
  // A C text: null for a null pointer.
  JsonObject& Text(const std::string& key, const char* text);
  JsonObject& Number(const std::string& key, long long value);
  JsonObject& Bool(const std::string& key, bool value);
  JsonObject& Null(const std::string& key);
  std::string Str() const { return "{" + m_members + "}"; }

private:
  std::string m_members;
};
} // namespace pvrhost_cli
