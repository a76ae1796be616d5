// A request's function and parameters, read from its target as the service reads them.
#include "exchange.h"

namespace tavro_recording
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

// '+' stays a plus sign, as the service reads it: the add-on encodes its own.
std::string Decoded(const std::string& text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
  {
    const bool escape = text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                        HexValue(text[i + 2]) >= 0;
    out += escape ? static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])) : text[i];
    i += escape ? 2 : 0;
  }
  return out;
}
} // namespace

void ReadTarget(const std::string& target, Exchange& exchange)
{
  std::string origin = target;
  const size_t scheme = target.find("://");
  if (!target.empty() && target[0] != '/' && scheme != std::string::npos)
  {
    const size_t path = target.find('/', scheme + 3);
    origin = path == std::string::npos ? "/" : target.substr(path);
  }
  const size_t mark = origin.find('?');
  const std::string path = origin.substr(0, mark);
  exchange.function =
      path.compare(0, kBasePath.size(), kBasePath) == 0 ? path.substr(kBasePath.size()) : path;
  exchange.params.clear();
  const std::string query = mark == std::string::npos ? "" : origin.substr(mark + 1);
  size_t begin = 0;
  while (begin < query.size())
  {
    size_t end = query.find('&', begin);
    if (end == std::string::npos)
      end = query.size();
    const std::string pair = query.substr(begin, end - begin);
    const size_t equals = pair.find('=');
    if (!pair.empty())
      exchange.params.emplace_back(Decoded(pair.substr(0, equals)),
                                   equals == std::string::npos ? ""
                                                               : Decoded(pair.substr(equals + 1)));
    begin = end + 1;
  }
}
} // namespace tavro_recording
