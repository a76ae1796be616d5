// What a recording leaves out: the sign-in's credentials, the session ids, a stream's query.
#include "redaction.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

namespace tavro_recording
{
namespace
{
bool ParseJson(const std::string& text, Json::Value& root)
{
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
}

std::string CompactJson(const Json::Value& root)
{
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, root);
}

bool ReplaceAll(std::string& text, const std::string& secret, const std::string& mark)
{
  bool replaced = false;
  for (size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + mark.size()))
  {
    text.replace(at, secret.size(), mark);
    replaced = true;
  }
  return replaced;
}

// As the add-on sends a parameter, and as a redirect's address repeats it.
std::string PercentEncoded(const std::string& text)
{
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text)
  {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~')
      out += c;
    else
      out += {'%', kHex[byte >> 4], kHex[byte & 15]};
  }
  return out;
}

// Marks the secrets in every string of the tree; true when one held any.
bool ScrubTree(Json::Value& value, const std::vector<std::pair<std::string, std::string>>& secrets)
{
  bool changed = false;
  if (value.isIntegral() && !value.isBool())
  {
    for (const auto& [secret, mark] : secrets)
      if (value.asString() == secret)
      {
        value = mark;
        return true;
      }
  }
  else if (value.isString())
  {
    std::string text = value.asString();
    for (const auto& [secret, mark] : secrets)
      changed = ReplaceAll(text, secret, mark) || changed;
    if (changed)
      value = text;
  }
  else if (value.isArray() || value.isObject())
    for (Json::Value& member : value)
      changed = ScrubTree(member, secrets) || changed;
  return changed;
}
} // namespace

void Redactor::Learn(const Exchange& raw)
{
  const auto note = [this](const std::string& secret, const std::string& mark)
  {
    if (secret.empty() || secret == mark)
      return;
    for (const std::string& form : {secret, PercentEncoded(secret)})
      if (std::find(m_secrets.begin(), m_secrets.end(), std::make_pair(form, mark)) ==
          m_secrets.end())
        m_secrets.emplace_back(form, mark);
    // The longest first, so that a secret inside another never leaves the rest of that one.
    std::stable_sort(m_secrets.begin(), m_secrets.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  };
  if (!IsSignIn(raw.function))
    return;
  // The credentials are marked in their own parameters whatever their length; elsewhere only
  // from three bytes on, so that a login of one letter leaves the bodies readable.
  for (const auto& [key, value] : raw.params)
    if ((key == "login" || key == "pass") && value.size() >= 3)
      note(value, key == "login" ? kLoginMark : kPasswordMark);
  Json::Value root;
  if (raw.status == 0 || !ParseJson(raw.body, root) || !root.isObject())
    return;
  const Json::Value& sid = root["sid"];
  if (sid.isString() || sid.isIntegral())
  {
    const std::string text = sid.asString(); // an integer in its decimal form
    // A short id ("7", "42") or one of digits could stand for channel ids and times too, in
    // bodies and parameters alike: it is marked in the sign-in's answer and the cookies only.
    if (text.size() >= kLongSession && text.find_first_not_of("0123456789") != std::string::npos)
      note(text, kSessionMark);
    if (!text.empty() && !IsSession(text))
      m_sessions.push_back(text);
  }
}

bool Redactor::IsSession(const std::string& text) const
{
  return std::find(m_sessions.begin(), m_sessions.end(), text) != m_sessions.end();
}

Exchange Redactor::Redact(const Exchange& raw) const
{
  Exchange kept = raw;
  for (auto& [key, value] : kept.params)
    value = IsSignIn(raw.function) && key == "login"  ? kLoginMark
            : IsSignIn(raw.function) && key == "pass" ? kPasswordMark
                                                      : Scrubbed(value);
  if (kept.cookie)
    kept.cookie = MarkedCookie(*kept.cookie);
  kept.location = Scrubbed(raw.location);
  kept.error = Scrubbed(raw.error);
  kept.body = ScrubbedBody(raw.body);
  if (IsSignIn(raw.function))
    kept.body = WithSessionMarked(kept.body);
  if (raw.function == "get_url")
    kept.body = WithStreamQueryMarked(kept.body);
  return kept;
}

std::string Redactor::Scrubbed(const std::string& text) const
{
  std::string kept = text;
  for (const auto& [secret, mark] : m_secrets)
    ReplaceAll(kept, secret, mark);
  return kept;
}

// The body with its secrets marked where they stand. When that leaves a JSON body broken (an id
// sent as a number) or a secret in it (written with escapes), the parsed body is marked and
// written anew.
std::string Redactor::ScrubbedBody(const std::string& body) const
{
  const std::string kept = Scrubbed(body);
  Json::Value root;
  if (m_secrets.empty() || !ParseJson(body, root))
    return kept;
  Json::Value check;
  if (ParseJson(kept, check) && !ScrubTree(check, m_secrets))
    return kept;
  ScrubTree(root, m_secrets);
  return CompactJson(root);
}

// A sign-in answer whose "sid" is still a session id, a short one, with the stand-in there.
std::string Redactor::WithSessionMarked(const std::string& body) const
{
  Json::Value root;
  if (!ParseJson(body, root) || !root.isObject() ||
      !(root["sid"].isString() || root["sid"].isIntegral()) || !IsSession(root["sid"].asString()))
    return body;
  root["sid"] = kSessionMark;
  return CompactJson(root);
}

std::string Redactor::MarkedCookie(const std::string& header) const
{
  std::string kept;
  size_t begin = 0;
  while (begin < header.size())
  {
    size_t end = header.find(';', begin);
    if (end == std::string::npos)
      end = header.size();
    std::string entry = header.substr(begin, end - begin);
    entry.erase(0, entry.find_first_not_of(' '));
    const size_t equals = entry.find('=');
    if (!entry.empty())
    {
      const std::string value = equals == std::string::npos ? "" : entry.substr(equals + 1);
      const bool session = IsSession(value);
      kept += (kept.empty() ? "" : "; ") + Scrubbed(entry.substr(0, equals)) + "=" +
              (session ? kSessionMark : kCookieMark);
    }
    begin = end + 1;
  }
  return kept;
}

std::string WithStreamQueryMarked(const std::string& body)
{
  Json::Value root;
  if (!ParseJson(body, root) || !root.isObject() || !root["url"].isString())
    return body;
  const std::string url = root["url"].asString();
  const size_t mark = url.find('?');
  if (mark == std::string::npos)
    return body;
  const size_t end = url.find_first_of(" #", mark);
  const std::string query = url.substr(mark + 1, end == std::string::npos ? end : end - mark - 1);
  if (query.empty() || query == kQueryMark)
    return body;
  std::string kept = body;
  if (ReplaceAll(kept, query, kQueryMark))
    return kept;
  root["url"] =
      url.substr(0, mark + 1) + kQueryMark + (end == std::string::npos ? "" : url.substr(end));
  return CompactJson(root);
}
} // namespace tavro_recording
