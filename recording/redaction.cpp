// What a recording leaves out: the sign-in's credentials, the session ids, a stream's query.
#include "redaction.h"

#include "api_names.h"
#include "request_target.h"

#include <json/json.h>

#include <algorithm>

namespace tavro_recording
{
namespace
{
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

// A request as its function and parameters in their order.
std::string RequestKey(const Exchange& request)
{
  std::string key = request.function;
  for (const auto& [name, value] : request.params)
    key += '\n' + name + '=' + value;
  return key;
}

// Percent-encoded with hex digits in either case, with every byte but letters and digits encoded
// or only those outside the unreserved ones, and a space as %20 or as '+'.
std::vector<std::string> EncodedForms(const std::string& text)
{
  std::vector<std::string> forms;
  for (const char* hex : {"0123456789ABCDEF", "0123456789abcdef"})
    for (const bool unreservedKept : {true, false})
      for (const bool spaceAsPlus : {false, true})
      {
        std::string out;
        for (const char c : text)
        {
          const unsigned char byte = static_cast<unsigned char>(c);
          const bool alnum = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                             (byte >= '0' && byte <= '9');
          const bool unreserved = byte == '-' || byte == '.' || byte == '_' || byte == '~';
          if (alnum || (unreservedKept && unreserved))
            out += c;
          else if (spaceAsPlus && byte == ' ')
            out += '+';
          else
            out += {'%', hex[byte >> 4], hex[byte & 15]};
        }
        forms.push_back(out);
      }
  return forms;
}

// The characters of a UTF-8 text: its bytes but those that continue a character.
size_t Characters(const std::string& text)
{
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(),
                    [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Marks the whole secrets where a string or an integer is one, and the inside ones in every
// string of the tree; true when one held any.
bool ScrubTree(Json::Value& value, const std::vector<std::pair<std::string, std::string>>& inside,
               const std::vector<std::pair<std::string, std::string>>& whole)
{
  if ((value.isIntegral() && !value.isBool()) || value.isString())
  {
    const std::string text = value.asString(); // an integer in its decimal form
    for (const auto& [secret, mark] : whole)
      if (text == secret)
      {
        value = mark;
        return true;
      }
  }
  bool changed = false;
  if (value.isString())
  {
    std::string text = value.asString();
    for (const auto& [secret, mark] : inside)
      changed = ReplaceAll(text, secret, mark) || changed;
    if (changed)
      value = text;
  }
  else if (value.isArray() || value.isObject())
    for (Json::Value& member : value)
      changed = ScrubTree(member, inside, whole) || changed;
  return changed;
}
} // namespace

void Redactor::Note(const std::string& text, const std::string& mark, const std::string& kind)
{
  for (const Secret& known : m_secrets)
    if (known.text == text && known.mark == mark)
      return;
  m_secrets.push_back(Secret{text, mark, kind});
  if (Characters(text) < kShortSecret)
    return;
  std::vector<std::string> forms = EncodedForms(text);
  forms.push_back(text);
  for (const std::string& form : forms)
    if (std::find(m_inside.begin(), m_inside.end(), std::make_pair(form, mark)) == m_inside.end())
      m_inside.emplace_back(form, mark);
  // The longest first, so that a secret inside another never leaves the rest of that one.
  std::stable_sort(m_inside.begin(), m_inside.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

void Redactor::Learn(const Exchange& raw)
{
  if (!IsSignInExchange(raw))
    return;
  for (const auto& [key, value] : raw.params)
    if ((key == "login" || key == "pass") && !value.empty())
      Note(value, key == "login" ? kLoginMark : kPasswordMark,
           key == "login" ? "the login" : "the password");
  // Where the sign-in's answer sends the add-on is the sign-in still, whatever its path.
  if (!raw.location.empty())
  {
    Exchange hop;
    ReadTarget(raw.location, hop);
    m_signInHops.push_back(RequestKey(hop));
  }
  const std::string text = raw.status == 0 ? "" : HandedOutSessionId(raw.body);
  if (!text.empty() && !IsSessionStandIn(text) && SessionMark(text).empty())
    Note(text, SessionStandIn(++m_sessions), "a session id");
}

bool Redactor::IsSignInExchange(const Exchange& exchange) const
{
  return IsSignIn(exchange.function) || std::find(m_signInHops.begin(), m_signInHops.end(),
                                                  RequestKey(exchange)) != m_signInHops.end();
}

std::vector<std::string> Redactor::ShortSecrets() const
{
  std::vector<std::string> kinds;
  for (const Secret& secret : m_secrets)
    if (Characters(secret.text) < kShortSecret &&
        std::find(kinds.begin(), kinds.end(), secret.kind) == kinds.end())
      kinds.push_back(secret.kind);
  return kinds;
}

// The stand-in of the session id that the text is; empty when it is none.
std::string Redactor::SessionMark(const std::string& text) const
{
  for (const Secret& secret : m_secrets)
    if (secret.text == text && IsSessionStandIn(secret.mark))
      return secret.mark;
  return "";
}

// The secrets marked where they stand whole: the short ones in the sign-in's exchanges alone.
Redactor::Secrets Redactor::WholeSecrets(bool signIn) const
{
  Secrets whole;
  for (const Secret& secret : m_secrets)
    if (signIn || Characters(secret.text) >= kShortSecret)
      whole.emplace_back(secret.text, secret.mark);
  return whole;
}

Exchange Redactor::Redact(const Exchange& raw) const
{
  const Secrets whole = WholeSecrets(IsSignInExchange(raw));
  Exchange kept = raw;
  kept.function = MarkedPath(raw.function, whole);
  for (auto& [key, value] : kept.params)
    key = Scrubbed(key), value = MarkedValue(value, whole);
  if (kept.cookie)
    kept.cookie = MarkedCookie(*kept.cookie);
  kept.location = MarkedAddress(raw.location, whole);
  kept.error = Scrubbed(raw.error);
  kept.body = ScrubbedBody(raw.body, whole);
  if (raw.function == tavro::api::kGetUrl)
    kept.body = WithStreamQueryMarked(kept.body);
  return kept;
}

std::string Redactor::Scrubbed(const std::string& text) const
{
  std::string kept = text;
  for (const auto& [secret, mark] : m_inside)
    ReplaceAll(kept, secret, mark);
  return kept;
}

// A decoded value: the mark of the whole secret it is, or the value with the secrets inside it
// marked.
std::string Redactor::MarkedValue(const std::string& value, const Secrets& whole) const
{
  for (const auto& [secret, mark] : whole)
    if (value == secret)
      return mark;
  return Scrubbed(value);
}

// A path with each segment that is a secret, once percent-decoded, marked whole, and the
// secrets inside the others marked too.
std::string Redactor::MarkedPath(const std::string& path, const Secrets& whole) const
{
  std::string kept;
  for (size_t begin = 0; begin <= path.size();)
  {
    const size_t end = std::min(path.find('/', begin), path.size());
    const std::string segment = path.substr(begin, end - begin);
    const std::string decoded = PercentDecode(segment);
    const std::string marked = MarkedValue(decoded, whole);
    kept += marked != decoded ? marked : Scrubbed(segment);
    kept += end < path.size() ? "/" : "";
    begin = end + 1;
  }
  return kept;
}

// An address with its secrets marked: in its path as MarkedPath marks them, and in its query's
// values as MarkedValue does.
std::string Redactor::MarkedAddress(const std::string& address, const Secrets& whole) const
{
  const size_t scheme = address.find("://");
  const size_t path = scheme == std::string::npos || address[0] == '/'
                          ? 0
                          : std::min(address.find('/', scheme + 3), address.size());
  const size_t fragment = std::min(address.find('#', path), address.size());
  const size_t query = std::min(address.find('?', path), fragment);
  std::string kept =
      Scrubbed(address.substr(0, path)) + MarkedPath(address.substr(path, query - path), whole);
  for (size_t begin = query + 1; begin <= fragment && query < fragment;)
  {
    const size_t end = std::min(address.find('&', begin), fragment);
    const std::string pair = address.substr(begin, end - begin);
    const size_t equals = pair.find('=');
    const std::string value =
        equals == std::string::npos ? "" : PercentDecode(pair.substr(equals + 1));
    const std::string marked = MarkedValue(value, whole);
    kept += (begin == query + 1 ? "?" : "&") +
            (marked == value ? Scrubbed(pair) : Scrubbed(pair.substr(0, equals + 1)) + marked);
    begin = end + 1;
  }
  return kept + Scrubbed(address.substr(fragment));
}

// The body with its secrets marked where they stand. When that leaves a JSON body broken (an id
// sent as a number), a secret in it (written with escapes) or a whole value unmarked, the parsed
// body is marked and written anew; a number is one whole value, never a text.
std::string Redactor::ScrubbedBody(const std::string& body, const Secrets& whole) const
{
  const std::string kept = Scrubbed(body);
  Json::Value root;
  if (whole.empty() || !ParseJson(body, root))
    return kept;
  Json::Value check;
  if (ParseJson(kept, check) && !ScrubTree(check, m_inside, whole))
    return kept;
  // Nothing in the tree to mark: what the text held stood among a number's digits.
  return ScrubTree(root, m_inside, whole) ? CompactJson(root) : body;
}

// Every value marked: a session id's with its stand-in, which the replay asks for, any other
// with kCookieMark.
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
      const std::string session =
          SessionMark(equals == std::string::npos ? "" : entry.substr(equals + 1));
      kept += (kept.empty() ? "" : "; ") + Scrubbed(entry.substr(0, equals)) + "=" +
              (session.empty() ? kCookieMark : session);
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
