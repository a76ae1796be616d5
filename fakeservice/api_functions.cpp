// The built-in answers of channel_list, epg and get_url, and the data settings behind them.
#include "service_core.h"

#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tavro_fake
{
namespace
{

// Answers the catalogue, guide and stream address calls from settings that the setters store.
// SetCatalogue also derives the set of known channel ids, which decides who gets a generated guide
// or a stream address. Refused parameters get an error object, still under status 200. The setters
// and GuideDay take m_mutex; ChannelList, Epg and GetUrl do not take it themselves.
Answer Json200(std::string body)
{
  return Answer{200, "application/json", std::move(body), Fault::None};
}

// A channel id as the service writes them: decimal digits with an optional minus sign.
bool ParseChannelId(const std::string& text, int& id)
{
  const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  // A lone "-" has no digits and is refused. Nine digits at most keep the value, up to 999999999,
  // within an int, so stoi cannot throw.
  if (text.size() == digits || text.size() > digits + 9 ||
      text.find_first_not_of("0123456789", digits) != std::string::npos)
    return false;
  id = std::stoi(text);
  return true;
}

std::set<int> ChannelIds(const std::string& json)
{
  std::set<int> ids;
  Json::Value root;
  Json::CharReaderBuilder reader;
  std::istringstream in(json);
  std::string errors;
  if (!Json::parseFromStream(reader, in, &root, &errors) || !root.isObject())
    return ids;
  for (const Json::Value& group : root["groups"])
  {
    if (!group.isObject())
      continue;
    for (const Json::Value& channel : group["channels"])
    {
      int id = 0;
      // The object test must come first, as jsoncpp does not allow a lookup by name in a number or
      // text. Ids may be numbers or decimal text, and the set keeps a channel listed in two groups
      // once.
      if (channel.isObject() && channel["id"].isIntegral())
        ids.insert(channel["id"].asInt());
      else if (channel.isObject() && ParseChannelId(channel["id"].asString(), id))
        ids.insert(id);
    }
  }
  return ids;
}

// The port of the refused streams' addresses, taken at the first: each holds a socket until the
// process ends.
int RefusingPort()
{
  static const int port = FakeService::UnusedLoopbackPort();
  return port;
}

} // namespace

Answer ServiceCore::ChannelList(const std::string& sid) const
{
  const auto session = m_sessions.find(sid);
  if (session != m_sessions.end())
  {
    const auto own = m_accountCatalogues.find(session->second.login);
    if (own != m_accountCatalogues.end())
      return Json200(own->second);
  }
  if (!m_echoLogin || session == m_sessions.end() || m_catalogueJson.empty() ||
      m_catalogueJson[0] != '{')
    return Json200(m_catalogueJson);
  return Json200("{\"login\":" + Json::valueToQuotedString(session->second.login.c_str()) +
                 (m_catalogueJson.size() > 2 ? "," : "") + m_catalogueJson.substr(1));
}

Answer ServiceCore::Epg(const Request& request) const
{
  int cid = 0;
  std::int64_t midnight = 0;
  if (!ParseChannelId(request.Param("cid"), cid) || !ParseDayParam(request.Param("day"), midnight))
    return Json200(ErrorJson(2, "Bad parameters"));
  // A guide directory replaces the generated guide, and the channel need not be in the catalogue.
  // The file's text goes out unparsed; a file that does not open reads as a day without
  // programmes.
  if (!m_guideDir.empty())
  {
    std::ifstream file(m_guideDir + "/" + std::to_string(cid) + "_" + request.Param("day") +
                       ".json");
    if (!file)
      return Json200(R"({"epg":[]})");
    std::ostringstream text;
    text << file.rdbuf();
    return Json200(text.str());
  }
  return Json200(GuideJson(GuideDayLocked(cid, static_cast<std::time_t>(midnight))));
}

Answer ServiceCore::GetUrl(const Request& request)
{
  int cid = 0;
  if (!ParseChannelId(request.Param("cid"), cid) || m_channelIds.count(cid) == 0)
    return Json200(ErrorJson(404, "No such channel"));
  // A fresh token on every call, as the real service hands out short-lived stream addresses.
  char token[24];
  std::snprintf(token, sizeof token, "%08llx",
                static_cast<unsigned long long>(0xabc12300ull + ++m_tokenCounter));
  const auto stream = m_streams.find(cid);
  const bool refused = stream != m_streams.end() && stream->second->kind == StreamKind::Refused;
  const std::string host =
      refused ? "127.0.0.1:" + std::to_string(RefusingPort()) : "stream.tavro.tv:8080";
  std::string address =
      "http/ts://" + host + "/live/" + std::to_string(cid) + "/index.ts?token=" + token;
  // Signed addresses of some services carry tokens of a kilobyte and more.
  if (address.size() < m_streamAddressBytes)
    address.append(m_streamAddressBytes - address.size(), 'x');
  Json::Value root(Json::objectValue);
  root["url"] = address + " :http-caching=1000 :no-http-reconnect";
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json200(Json::writeString(writer, root));
}

bool IsStreamPath(const std::string& path)
{
  const std::string prefix = "/live/", suffix = "/index.ts";
  // The strict comparison asks for at least one character between the two parts:
  // /live/101/index.ts passes, /live//index.ts does not. It also keeps the subtraction below from
  // wrapping.
  return path.size() > prefix.size() + suffix.size() &&
         path.compare(0, prefix.size(), prefix) == 0 &&
         path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A player that opens the address gets a second or so of packets that carry nothing: enough to
// show that it fetched the address, with no codec needed.
Answer StreamAnswer()
{
  constexpr std::size_t kPacket = 188, kPackets = 1024;
  std::string body(kPacket * kPackets, '\xff');
  for (std::size_t at = 0; at < body.size(); at += kPacket)
    body.replace(at, 4, "\x47\x1f\xff\x10"); // sync byte, PID 0x1FFF, payload only
  return Answer{200, "video/mp2t", std::move(body), Fault::None};
}

Answer ServiceCore::Stream(const Request& request) const
{
  int cid = 0;
  const auto stream = StreamChannel(request.function, cid) ? m_streams.find(cid) : m_streams.end();
  if (stream == m_streams.end())
    return StreamAnswer();
  switch (stream->second->kind)
  {
  case StreamKind::Refused:
    return Answer{502, "text/plain", "Bad Gateway", Fault::None};
  case StreamKind::Missing:
    return Answer{404, "text/plain", "Not Found", Fault::None};
  default:
    return Answer{200, "video/mp2t", "", Fault::None, stream->second};
  }
}

void ServiceCore::SetStream(int cid, StreamPlan plan)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_streams[cid] = std::make_shared<const StreamPlan>(std::move(plan));
}

void ServiceCore::SetCatalogue(std::string json)
{
  // The ids are read before the text is moved away, and outside the lock, since parsing may be
  // slow. Both members then change under one lock and stay a matching pair.
  std::set<int> ids = ChannelIds(json);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_catalogueJson = std::move(json);
  m_channelIds = std::move(ids);
}

void ServiceCore::SetAccountCatalogue(const std::string& login, std::string json)
{
  std::set<int> ids = ChannelIds(json);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_accountCatalogues[login] = std::move(json);
  m_channelIds.insert(ids.begin(), ids.end());
}

void ServiceCore::SetStreamAddressBytes(std::size_t bytes)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_streamAddressBytes = bytes;
}

void ServiceCore::SetGuideAnchor(std::time_t now)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_anchor = now;
}

void ServiceCore::SetSeed(std::uint64_t seed)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_seed = seed;
}

void ServiceCore::SetGuideDir(std::string dir)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_guideDir = std::move(dir);
}

std::time_t ServiceCore::Anchor() const
{
  // Without a set anchor the clock is read anew at each call.
  return m_anchor ? *m_anchor : std::time(nullptr);
}

std::vector<Programme> ServiceCore::GuideDay(int cid, std::time_t instant) const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return GuideDayLocked(cid, instant);
}

std::vector<Programme> ServiceCore::GuideDayLocked(int cid, std::time_t instant) const
{
  // Takes no lock, since GuideDay already holds the mutex here and a std::mutex must not be locked
  // twice by one thread. An unknown channel gives an empty day, not an error.
  if (m_channelIds.count(cid) == 0)
    return {};
  return GeneratedGuideDay(cid, instant, Anchor(), m_seed);
}

} // namespace tavro_fake
