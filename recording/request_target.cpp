// A request's function and parameters, read from its target as the service reads them.
#include "request_target.h"

#include "api_names.h"
#include "exchange.h"

namespace tavro_recording
{
namespace
{
// Turns a request target into an exchange's function and parameters. ReadTarget drops the scheme
// and host, cuts at the first '?', takes the base path off the front and hands the rest to
// QueryParams, which decodes through PercentDecode. The path itself stays percent-encoded, and
// malformed input is kept as text, not reported.
const std::string kBasePath(tavro::api::kBasePath);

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
} // namespace

std::string OriginPart(const std::string& target)
{
  const size_t scheme = target.find("://");
  if (target.empty() || target[0] == '/' || scheme == std::string::npos)
    return target;
  const size_t path = target.find('/', scheme + 3);
  return path == std::string::npos ? "/" : target.substr(path);
}

std::string PercentDecode(const std::string& text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
  {
    // Without two hex digits after it, a '%' stays as it is: "%4" is unchanged, while "%41" gives
    // 4 * 16 + 1 = 65, 'A'.
    const bool escape = text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                        HexValue(text[i + 2]) >= 0;
    out += escape ? static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])) : text[i];
    i += escape ? 2 : 0;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> QueryParams(const std::string& query)
{
  std::vector<std::pair<std::string, std::string>> params;
  size_t begin = 0;
  while (begin < query.size())
  {
    size_t end = query.find('&', begin);
    if (end == std::string::npos)
      end = query.size();
    const std::string pair = query.substr(begin, end - begin);
    // Splitting comes before decoding, so an encoded %26 or %3D stays inside its value. The first
    // '=' alone divides: a=b=c gives "a" and "b=c".
    const size_t equals = pair.find('=');
    if (!pair.empty())
      params.emplace_back(PercentDecode(pair.substr(0, equals)),
                          equals == std::string::npos ? ""
                                                      : PercentDecode(pair.substr(equals + 1)));
    begin = end + 1;
  }
  return params;
}

void ReadTarget(const std::string& target, Exchange& exchange)
{
  const std::string origin = OriginPart(target);
  const size_t mark = origin.find('?');
  const std::string path = origin.substr(0, mark);
  exchange.function =
      path.compare(0, kBasePath.size(), kBasePath) == 0 ? path.substr(kBasePath.size()) : path;
  exchange.params = QueryParams(mark == std::string::npos ? "" : origin.substr(mark + 1));
}
} // namespace tavro_recording
