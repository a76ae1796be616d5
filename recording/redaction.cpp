// What a recording leaves out: the sign-in's credentials, the session ids, a stream's query.
#include "redaction.h"

#include "api_names.h"
#include "request_target.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

namespace tavro_recording
{
namespace
{
const std::vector<std::pair<std::string, std::string>> kNone;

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

// The mark of the whole secret that the text is, or the text given otherwise.
std::string WholeMarked(const std::string& text,
                        const std::vector<std::pair<std::string, std::string>>& whole,
                        const std::string& otherwise)
{
  for (const auto& [secret, mark] : whole)
    if (text == secret)
      return mark;
  return otherwise;
}

// A request as its function and parameters in their order.
std::string RequestKey(const Exchange& request)
{
  std::string key = request.function;
  for (const auto& [name, value] : request.params)
    key += '\n' + name + '=' + value;
  return key;
}

bool AllDigits(const std::string& text)
{
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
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

// Marks the secrets in every string of the tree, and the whole secrets where a string or a number
// is one; true when one held any.
bool ScrubTree(Json::Value& value, const std::vector<std::pair<std::string, std::string>>& secrets,
               const std::vector<std::pair<std::string, std::string>>& whole)
{
  bool changed = false;
  if ((value.isIntegral() && !value.isBool()) || value.isString())
  {
    const std::string text = value.asString(); // an integer in its decimal form
    for (const auto& list : {&secrets, &whole})
      for (const auto& [secret, mark] : *list)
        if (text == secret)
        {
          value = mark;
          return true;
        }
  }
  if (value.isString())
  {
    std::string text = value.asString();
    for (const auto& [secret, mark] : secrets)
      changed = ReplaceAll(text, secret, mark) || changed;
    if (changed)
      value = text;
  }
  else if (value.isArray() || value.isObject())
    for (Json::Value& member : value)
      changed = ScrubTree(member, secrets, whole) || changed;
  return changed;
}
} // namespace

void Redactor::Learn(const Exchange& raw)
{
  const auto note = [this](const std::string& secret, const std::string& mark)
  {
    if (secret.empty() || secret == mark)
      return;
    std::vector<std::string> forms = EncodedForms(secret);
    forms.push_back(secret);
    for (const std::string& form : forms)
      if (std::find(m_secrets.begin(), m_secrets.end(), std::make_pair(form, mark)) ==
          m_secrets.end())
        m_secrets.emplace_back(form, mark);
    // The longest first, so that a secret inside another never leaves the rest of that one.
    std::stable_sort(m_secrets.begin(), m_secrets.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  };
  if (!IsSignInExchange(raw))
    return;
  // The credentials are marked in their own parameters whatever their length; elsewhere only
  // from three bytes on, so that a login of one letter leaves the bodies readable. One of
  // digits only could stand inside channel ids and times. Every one of them is marked where a
  // whole value or a whole path segment is it, in the sign-in and in the stream address.
  for (const auto& [key, value] : raw.params)
  {
    if (key != "login" && key != "pass")
      continue;
    const std::string mark = key == "login" ? kLoginMark : kPasswordMark;
    if (!value.empty() &&
        std::find(m_whole.begin(), m_whole.end(), std::make_pair(value, mark)) == m_whole.end())
      m_whole.emplace_back(value, mark);
    if (!AllDigits(value) && value.size() >= 3)
      note(value, mark);
  }
  // Where the sign-in's answer sends the add-on is the sign-in still, whatever its path.
  if (!raw.location.empty())
  {
    Exchange hop;
    ReadTarget(raw.location, hop);
    m_signInHops.push_back(RequestKey(hop));
  }
  Json::Value root;
  if (raw.status == 0 || !ParseJson(raw.body, root) || !root.isObject())
    return;
  const Json::Value& sid = root["sid"];
  if (sid.isString() || sid.isIntegral())
  {
    const std::string text = sid.asString(); // an integer in its decimal form
    // A short id ("7", "42") or one of digits could stand for channel ids and times too, in
    // bodies and parameters alike: it is marked in the sign-in's answer and the cookies only.
    if (text.size() >= kLongSession && !AllDigits(text))
      note(text, kSessionMark);
    if (!text.empty() && !IsSession(text))
      m_sessions.push_back(text);
  }
}

bool Redactor::IsSignInExchange(const Exchange& exchange) const
{
  return IsSignIn(exchange.function) || std::find(m_signInHops.begin(), m_signInHops.end(),
                                                  RequestKey(exchange)) != m_signInHops.end();
}

bool Redactor::IsSession(const std::string& text) const
{
  return std::find(m_sessions.begin(), m_sessions.end(), text) != m_sessions.end();
}

Exchange Redactor::Redact(const Exchange& raw) const
{
  // A credential of digits only could stand for a channel id or a time anywhere else, and so
  // could a short session id: they are marked where a whole value is one in the sign-in alone,
  // and the session ids where a whole path segment is one in any exchange.
  const bool signIn = IsSignInExchange(raw);
  const Secrets& values = signIn ? m_whole : kNone;
  const Secrets segments = SegmentSecrets(signIn);
  Exchange kept = raw;
  kept.function = MarkedPath(raw.function, segments);
  for (auto& [key, value] : kept.params)
    value = signIn && key == "login"  ? kLoginMark
            : signIn && key == "pass" ? kPasswordMark
                                      : WholeMarked(value, values, Scrubbed(value));
  if (kept.cookie)
    kept.cookie = MarkedCookie(*kept.cookie);
  kept.location = MarkedAddress(raw.location, segments, values);
  kept.error = Scrubbed(raw.error);
  kept.body = signIn ? WithSessionMarked(raw.body) : raw.body;
  kept.body = ScrubbedBody(kept.body, values);
  if (raw.function == tavro::api::kGetUrl)
    kept.body = WithStreamQueryMarked(WithStreamPathMarked(kept.body));
  return kept;
}

// Every session id, and with the sign-in's or the stream address's the credentials.
Redactor::Secrets Redactor::SegmentSecrets(bool withCredentials) const
{
  Secrets secrets = withCredentials ? m_whole : Secrets();
  for (const std::string& session : m_sessions)
    secrets.emplace_back(session, kSessionMark);
  return secrets;
}

std::string Redactor::Scrubbed(const std::string& text) const
{
  std::string kept = text;
  for (const auto& [secret, mark] : m_secrets)
    ReplaceAll(kept, secret, mark);
  return kept;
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
    const std::string scrubbed = Scrubbed(decoded);
    kept += WholeMarked(decoded, whole, scrubbed != decoded ? scrubbed : Scrubbed(segment));
    kept += end < path.size() ? "/" : "";
    begin = end + 1;
  }
  return kept;
}

// An address with its secrets marked: in its path as MarkedPath marks them, and where a query
// value is one of the whole ones.
std::string Redactor::MarkedAddress(const std::string& address, const Secrets& segments,
                                    const Secrets& values) const
{
  const size_t scheme = address.find("://");
  const size_t path = scheme == std::string::npos || address[0] == '/'
                          ? 0
                          : std::min(address.find('/', scheme + 3), address.size());
  const size_t fragment = std::min(address.find('#', path), address.size());
  const size_t query = std::min(address.find('?', path), fragment);
  std::string kept =
      Scrubbed(address.substr(0, path)) + MarkedPath(address.substr(path, query - path), segments);
  for (size_t begin = query + 1; begin <= fragment && query < fragment;)
  {
    const size_t end = std::min(address.find('&', begin), fragment);
    const std::string pair = address.substr(begin, end - begin);
    const size_t equals = pair.find('=');
    const std::string value =
        equals == std::string::npos ? "" : PercentDecode(pair.substr(equals + 1));
    const std::string marked = WholeMarked(value, values, "");
    kept += (begin == query + 1 ? "?" : "&") +
            (marked.empty() ? Scrubbed(pair) : Scrubbed(pair.substr(0, equals + 1)) + marked);
    begin = end + 1;
  }
  return kept + Scrubbed(address.substr(fragment));
}

// A get_url answer whose "url" has the secrets that stand as whole segments of its path marked.
std::string Redactor::WithStreamPathMarked(const std::string& body) const
{
  Json::Value root;
  if (m_whole.empty() && m_sessions.empty())
    return body;
  if (!ParseJson(body, root) || !root.isObject() || !root["url"].isString())
    return body;
  const std::string url = root["url"].asString();
  const size_t scheme = url.find("://");
  const size_t path =
      scheme == std::string::npos ? 0 : std::min(url.find('/', scheme + 3), url.size());
  const size_t end = std::min(url.find_first_of("?# ", path), url.size());
  const std::string marked = MarkedPath(url.substr(path, end - path), SegmentSecrets(true));
  if (marked == url.substr(path, end - path))
    return body;
  root["url"] = url.substr(0, path) + marked + url.substr(end);
  return CompactJson(root);
}

// The body with its secrets marked where they stand. When that leaves a JSON body broken (an id
// sent as a number) or a secret in it (written with escapes), the parsed body is marked and
// written anew.
std::string Redactor::ScrubbedBody(const std::string& body, const Secrets& whole) const
{
  const std::string kept = Scrubbed(body);
  Json::Value root;
  if ((m_secrets.empty() && whole.empty()) || !ParseJson(body, root))
    return kept;
  Json::Value check;
  if (ParseJson(kept, check) && !ScrubTree(check, m_secrets, whole))
    return kept;
  ScrubTree(root, m_secrets, whole);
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
