// The guide as one self-contained HTML page, laid out like a printed TV guide.
#include "guide_html.h"

#include <algorithm>

#include "text_cells.h"

namespace pvrhost_cli
{
namespace
{
constexpr int kPixelsPerHour = 240;
constexpr int kNamePixels = 220;

const char* const kStyle = R"(<style>
body{margin:0;font:13px/1.3 sans-serif;background:#f4f4f0;color:#222}
h1{font-size:18px;margin:12px 16px}
p.about{margin:0 16px 12px;color:#555}
.guide{position:relative;overflow-x:auto;margin:0 16px 16px;border:1px solid #bbb;background:#fff}
.row{display:flex;height:46px;border-bottom:1px solid #ddd}
.name{position:sticky;left:0;z-index:2;flex:none;width:220px;padding:4px 6px;box-sizing:border-box;
background:#eceae2;border-right:1px solid #bbb;overflow:hidden;white-space:nowrap;text-overflow:ellipsis}
.name small{color:#777;margin-right:6px}
.track{position:relative;flex:none}
.scale .track div{position:absolute;top:0;bottom:0;border-left:1px solid #999;padding:14px 4px 0;color:#444}
.p{position:absolute;top:3px;bottom:3px;box-sizing:border-box;border:1px solid #8aa6c1;
border-radius:3px;background:#e3edf7;padding:2px 4px;overflow:hidden;white-space:nowrap}
.p b{display:block;overflow:hidden;text-overflow:ellipsis;font-weight:600}
.p span{color:#456;font-size:11px}
.radio .p{background:#f3e9d9;border-color:#c9a772}
.now{position:absolute;top:0;bottom:0;width:0;border-left:2px solid #d22;z-index:3}
.now span{position:sticky;top:0;background:#d22;color:#fff;font-size:11px;padding:0 3px}
</style>)";

long long Pixels(long long seconds)
{
  return seconds * kPixelsPerHour / 3600;
}

std::string Box(const pvrhost::EpgRecord& p, const SessionData& data)
{
  const long long start = std::max(p.startTime, data.guideStart);
  const long long end = std::min(p.endTime, data.guideEnd);
  const std::string times = ClockText(p.startTime) + "–" + ClockText(p.endTime);
  return "<div class=\"p\" style=\"left:" + std::to_string(Pixels(start - data.guideStart)) +
         "px;width:" + std::to_string(std::max(2LL, Pixels(end - start))) + "px\" data-start=\"" +
         std::to_string(p.startTime) + "\" data-end=\"" + std::to_string(p.endTime) +
         "\" title=\"" + HtmlText(p.title) + " " + times + "\"><b>" + HtmlText(p.title) +
         "</b><span>" + times + "</span></div>";
}

std::string Scale(const SessionData& data, long long width)
{
  std::string html = "<div class=\"row scale\"><div class=\"name\">" +
                     HtmlText(DateTimeText(data.guideStart)) +
                     "</div><div class=\"track\" "
                     "style=\"width:" +
                     std::to_string(width) + "px\">";
  for (long long hour = data.guideStart - data.guideStart % 3600 + 3600; hour < data.guideEnd;
       hour += 3600)
    html += "<div style=\"left:" + std::to_string(Pixels(hour - data.guideStart)) + "px\">" +
            ClockText(hour) + "</div>";
  return html + "</div></div>\n";
}

std::string Row(const GuideRow& row, const SessionData& data, long long width)
{
  std::string html = std::string("<div class=\"row") + (row.channel.isRadio ? " radio" : "") +
                     "\"><div class=\"name\"><small>" + std::to_string(row.channel.uniqueId) +
                     "</small>" + HtmlText(row.channel.channelName) +
                     "</div><div class=\"track\" style=\"width:" + std::to_string(width) + "px\">";
  for (const pvrhost::EpgRecord& programme : row.programmes)
    html += Box(programme, data);
  return html + "</div></div>\n";
}
} // namespace

std::string HtmlText(const std::string& bytes)
{
  std::string out;
  for (const char c : CleanUtf8(bytes))
    switch (c)
    {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
    }
  return out;
}

std::string GuideHtml(const SessionData& data)
{
  const long long width = Pixels(data.guideEnd - data.guideStart);
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                     "<title>Tavro TV guide</title>\n" +
                     std::string(kStyle) + "</head><body>\n<h1>Tavro TV guide</h1>\n" +
                     "<p class=\"about\">" + std::to_string(data.guide.size()) + " channels, " +
                     HtmlText(DateTimeText(data.guideStart)) + " to " +
                     HtmlText(DateTimeText(data.guideEnd)) + "</p>\n<div class=\"guide\">\n";
  html += Scale(data, width);
  for (const GuideRow& row : data.guide)
    html += Row(row, data, width);
  if (data.now >= data.guideStart && data.now <= data.guideEnd)
    html += "<div class=\"now\" style=\"left:" +
            std::to_string(kNamePixels + Pixels(data.now - data.guideStart)) + "px\"><span>now " +
            ClockText(data.now) + "</span></div>\n";
  return html + "</div>\n</body></html>\n";
}
} // namespace pvrhost_cli
