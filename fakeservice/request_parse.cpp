// Reading a request as the fake receives it: the target, its query and the Cookie header.
#include "service_core.h"

#include <json/json.h>

namespace tavro_fake
{
namespace
{

const std::string kBasePath = "/v2.0/json/";

int HexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

std::string Trim(const std::string& text)
{
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A proxy request names the scheme and host in front of the path; the service ignores them.
std::string OriginPart(const std::string& target)
{
  const auto scheme = target.find("://");
  if (target.empty() || target[0] == '/' || scheme == std::string::npos)
    return target;
  const auto path = target.find('/', scheme + 3);
  return path == std::string::npos ? "/" : target.substr(path);
}

} // namespace

std::string Request::Param(const std::string& key) const
{
  for (const auto& [name, value] : params)
    if (name == key)
      return value;
  return "";
}

bool Request::HasParam(const std::string& key) const
{
  for (const auto& param : params)
    if (param.first == key)
      return true;
  return false;
}

std::string PercentDecode(const std::string& text)
{
  // '+' stays a plus sign: the add-on encodes its own, so a bare one is the add-on's mistake and
  // must not turn into a space that could hide it.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0)
    {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    }
    else
      out += text[i];
  }
  return out;
}

PathKind ParseTarget(const std::string& target, Request& request)
{
  request.target = target;
  const std::string origin = OriginPart(target);
  const auto mark = origin.find('?');
  request.hasQuestionMark = mark != std::string::npos;
  const std::string path = origin.substr(0, mark);
  request.rawQuery = request.hasQuestionMark ? origin.substr(mark + 1) : "";
  request.params.clear();
  std::size_t begin = 0;
  while (request.hasQuestionMark && begin <= request.rawQuery.size())
  {
    auto end = request.rawQuery.find('&', begin);
    if (end == std::string::npos)
      end = request.rawQuery.size();
    const std::string pair = request.rawQuery.substr(begin, end - begin);
    const auto eq = pair.find('=');
    if (!pair.empty())
      request.params.emplace_back(PercentDecode(pair.substr(0, eq)),
                                  eq == std::string::npos ? ""
                                                          : PercentDecode(pair.substr(eq + 1)));
    begin = end + 1;
  }
  if (path.compare(0, kBasePath.size(), kBasePath) != 0)
  {
    request.function = path;
    return PathKind::Outside;
  }
  request.function = path.substr(kBasePath.size());
  for (const auto& [prefix, kind] :
       {std::pair<std::string, PathKind>{"redirected/", PathKind::Redirected},
        {"loop/", PathKind::Loop}})
  {
    if (request.function.compare(0, prefix.size(), prefix) == 0)
    {
      request.function.erase(0, prefix.size());
      request.redirected = true;
      return kind;
    }
  }
  return PathKind::Api;
}

std::vector<std::pair<std::string, std::string>> ParseCookies(const std::string& header)
{
  std::vector<std::pair<std::string, std::string>> cookies;
  std::size_t begin = 0;
  while (begin <= header.size())
  {
    auto end = header.find(';', begin);
    if (end == std::string::npos)
      end = header.size();
    const std::string entry = Trim(header.substr(begin, end - begin));
    const auto eq = entry.find('=');
    if (!entry.empty())
      cookies.emplace_back(entry.substr(0, eq),
                           eq == std::string::npos ? "" : entry.substr(eq + 1));
    begin = end + 1;
  }
  return cookies;
}

std::string ErrorJson(int code, const std::string& message)
{
  Json::Value root(Json::objectValue);
  root["error"]["code"] = code;
  root["error"]["message"] = message;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, root);
}

} // namespace tavro_fake
