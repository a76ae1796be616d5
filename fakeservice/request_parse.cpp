// Reading a request as the fake receives it: the target, its query and the Cookie header.
#include "service_core.h"

#include <json/json.h>

#include "api_names.h"
#include "request_target.h"

namespace tavro_fake
{
namespace
{
// Turns the raw text of a request into the fields that matching and answering work on, and builds
// the error body that goes back. ParseTarget splits the target, while the Cookie header is kept
// whole in the request and taken apart by ParseCookies when a session is looked up. The functions
// share no changing state, so they need no lock.
const std::string kBasePath(tavro::api::kBasePath);

std::string Trim(const std::string& text)
{
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
} // namespace

// The first of several equal names wins. A missing parameter and an empty one both give "", so
// callers that must tell them apart ask HasParam.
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

// For example, /v2.0/json/redirected/epg?cid=5 gives function "epg", rawQuery "cid=5" and kind
// Redirected.
PathKind ParseTarget(const std::string& target, Request& request)
{
  request.target = target;
  const std::string origin = tavro_recording::OriginPart(target);
  const auto mark = origin.find('?');
  request.hasQuestionMark = mark != std::string::npos;
  const std::string path = origin.substr(0, mark);
  request.rawQuery = request.hasQuestionMark ? origin.substr(mark + 1) : "";
  request.params = tavro_recording::QueryParams(request.rawQuery);
  if (path.compare(0, kBasePath.size(), kBasePath) != 0)
  {
    // The whole path is kept here, because Respond tests it as a stream path.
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
  // With <=, an empty tail is still visited and then dropped; begin ends at size + 1.
  while (begin <= header.size())
  {
    auto end = header.find(';', begin);
    if (end == std::string::npos)
      end = header.size();
    const std::string entry = Trim(header.substr(begin, end - begin));
    // Only the first '=' splits: "a=b=c" has the value "b=c", and a bare "a" has an empty one.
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
