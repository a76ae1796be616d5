// The login and password read from a settings file of Kodi's, without an XML library: the file
// is Kodi's own, flat, and only two values of it are wanted.
#include "old_settings.h"

#include <fstream>

namespace tavro_kodi
{
namespace
{
void AppendUtf8(unsigned long code, std::string& out)
{
  if (code < 0x80)
    out += static_cast<char>(code);
  else if (code < 0x800)
  {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  else if (code < 0x10000)
  {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  else if (code < 0x110000)
  {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The character that an entity's name stands for, e.g. "amp" or "#x41"; false for another.
bool Entity(const std::string& name, std::string& out)
{
  static const char* const kNamed[][2] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
  for (const auto& named : kNamed)
    if (name == named[0])
    {
      out += named[1];
      return true;
    }
  if (name.size() < 2 || name[0] != '#')
    return false;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return false;
  AppendUtf8(std::stoul(digits, nullptr, hex ? 16 : 10), out);
  return true;
}

std::string Unescaped(const std::string& text)
{
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at)
  {
    const std::size_t end = text[at] == '&' ? text.find(';', at) : std::string::npos;
    if (end != std::string::npos && end - at <= 10 &&
        Entity(text.substr(at + 1, end - at - 1), out))
      at = end;
    else
      out += text[at];
  }
  return out;
}

// The value of the attribute in a tag's text, e.g. id="login"; false when it has none.
bool Attribute(const std::string& tag, const std::string& name, std::string& value)
{
  for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1))
  {
    std::size_t next = at + name.size();
    if (at == 0 || tag[at - 1] != ' ' || next + 1 >= tag.size() || tag[next] != '=' ||
        (tag[next + 1] != '"' && tag[next + 1] != '\''))
      continue;
    const std::size_t end = tag.find(tag[next + 1], next + 2);
    if (end == std::string::npos)
      return false;
    value = Unescaped(tag.substr(next + 2, end - next - 2));
    return true;
  }
  return false;
}

// The value of the setting whose tag starts at `at`, and where its element ends.
std::string SettingValue(const std::string& text, std::size_t tagEnd, const std::string& tag)
{
  std::string value;
  if (Attribute(tag, "value", value) || (!tag.empty() && tag.back() == '/'))
    return value;
  const std::size_t close = text.find("</setting>", tagEnd);
  return close == std::string::npos ? std::string()
                                    : Unescaped(text.substr(tagEnd + 1, close - tagEnd - 1));
}
} // namespace

Account ReadOldSettings(const std::string& text)
{
  Account account;
  for (std::size_t at = text.find("<setting "); at != std::string::npos;
       at = text.find("<setting ", at + 1))
  {
    const std::size_t tagEnd = text.find('>', at);
    if (tagEnd == std::string::npos)
      break;
    const std::string tag = text.substr(at + 1, tagEnd - at - 1);
    std::string id;
    if (!Attribute(tag, "id", id))
      continue;
    if (id == "login")
      account.login = SettingValue(text, tagEnd, tag);
    else if (id == "password")
      account.password = SettingValue(text, tagEnd, tag);
  }
  return account;
}

Account ReadOldSettingsFile(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return Account();
  std::string text(kMostOldSettingsBytes + 1, '\0');
  file.read(&text[0], static_cast<std::streamsize>(text.size()));
  const std::size_t read = static_cast<std::size_t>(file.gcount());
  if (read > kMostOldSettingsBytes || file.bad())
    return Account();
  text.resize(read);
  return ReadOldSettings(text);
}
} // namespace tavro_kodi
