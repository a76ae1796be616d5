// The guide as one self-contained HTML page, laid out like a printed TV guide.
#include "guide_html.h"

#include <algorithm>

#include "text_cells.h"

namespace pvrhost_cli
{
namespace
{
constexpr int kPixelsPerHour = 240;
constexpr long long kShortBoxPixels = 12; // narrower than one letter and the padding
constexpr int kHourSeconds = 3600;

// One grid of two columns, the names and the time, as wide as the whole span: the page itself
// scrolls both ways, so the names (sticky left) and the scale (sticky top) stay in view against
// the window, and every row is as wide as the guide; the body is as wide too, or the header,
// sticky left in it, would scroll out of view. Each day's date sticks at the left of the scale
// while its day is in view. A programme too short for its title shows it on hover; where a
// channel's guide ends, the rest of its row is hatched.
const char* const kStyle = R"(<style>
:root{--name:200px}
@media (max-width:640px){:root{--name:92px}body{font-size:12px}}
body{margin:0;font:13px/1.3 sans-serif;background:#f4f4f0;color:#222;width:max-content;
min-width:100%}
header{position:sticky;left:0;box-sizing:border-box;max-width:100vw;padding:10px 12px 8px}
h1{font-size:18px;margin:0 0 4px}
header p{margin:2px 0;color:#555}
.key{display:inline-block;width:14px;height:10px;border:1px solid;border-radius:2px;
vertical-align:-1px;margin:0 4px 0 10px}
.key.tv{background:#e3edf7;border-color:#8aa6c1;margin-left:0}
.key.radio{background:#f3e9d9;border-color:#c9a772}
.key.line{width:0;border:0;border-left:2px solid #d22}
.guide{display:grid;grid-template-columns:var(--name) var(--w);grid-template-rows:40px;
grid-auto-rows:46px;width:max-content;position:relative;background:#fff;border-top:1px solid #bbb}
.corner,.name{position:sticky;left:0;box-sizing:border-box;background:#eceae2;
border-right:1px solid #bbb;border-bottom:1px solid #ddd;padding:4px 6px;overflow:hidden;
white-space:nowrap;text-overflow:ellipsis;z-index:2}
.corner{top:0;z-index:4;color:#444;border-bottom-color:#999;font-size:12px;line-height:15px}
.name small{color:#777;margin-right:6px}
.scale{position:sticky;top:0;z-index:3;background:#fafaf7;border-bottom:1px solid #999}
.day{position:absolute;top:0;height:18px;border-left:1px solid #999;box-sizing:border-box}
.day b{display:inline-block;position:sticky;left:calc(var(--name) + 4px);padding:2px 4px;
white-space:nowrap}
.hour{position:absolute;top:18px;bottom:0;border-left:1px solid #bbb;padding:3px 4px 0;color:#444}
.track{position:relative;border-bottom:1px solid #ddd}
.p{position:absolute;top:3px;bottom:3px;box-sizing:border-box;min-width:5px;
border:1px solid #8aa6c1;border-radius:3px;background:#e3edf7;padding:2px 4px;overflow:hidden;
white-space:nowrap}
.p.s{z-index:1}
.p:hover{z-index:1;min-width:max-content;box-shadow:0 1px 4px #0004}
.p b{display:block;overflow:hidden;text-overflow:ellipsis;font-weight:600}
.p span{display:block;overflow:hidden;text-overflow:ellipsis;color:#456;font-size:11px}
.radio .p,.radio.p{background:#f3e9d9;border-color:#c9a772}
.end{position:absolute;top:3px;bottom:3px;right:0;box-sizing:border-box;padding:2px 6px;
overflow:clip;white-space:nowrap;color:#777;font-size:11px;
background:repeating-linear-gradient(135deg,#ecebe6 0 6px,#dedcd4 6px 12px)}
.end span{position:sticky;left:calc(var(--name) + 6px)}
.now{position:absolute;top:0;bottom:0;width:0;border-left:2px solid #d22;z-index:1}
.now span{position:sticky;top:40px;background:#d22;color:#fff;font-size:11px;padding:0 3px}
</style>)";

long long Pixels(long long seconds)
{
  return seconds * kPixelsPerHour / kHourSeconds;
}

std::string Px(long long pixels)
{
  return std::to_string(pixels) + "px";
}

// A programme's times as its box shows them, and with its date on hover.
std::string Times(const pvrhost::EpgRecord& p, bool dated)
{
  const bool sameDay = DateText(p.startTime) == DateText(p.endTime);
  if (!dated)
    return ClockText(p.startTime) + "–" + ClockText(p.endTime);
  return DateTimeText(p.startTime) + "–" +
         (sameDay ? ClockText(p.endTime) : DateTimeText(p.endTime));
}

std::string Box(const pvrhost::EpgRecord& p, const SessionData& data)
{
  const long long start = std::max(p.startTime, data.guideStart);
  const long long end = std::min(p.endTime, data.guideEnd);
  // A box too short to show a word lies over the start of the next one, which would hide it.
  const long long width = Pixels(end - start);
  return std::string(width < kShortBoxPixels ? "<div class=\"p s\"" : "<div class=\"p\"") +
         " style=\"left:" + Px(Pixels(start - data.guideStart)) +
         ";width:" + Px(std::max(2LL, width)) + "\" data-start=\"" + std::to_string(p.startTime) +
         "\" data-end=\"" + std::to_string(p.endTime) + "\" title=\"" + HtmlText(p.title) +
         "&#10;" + HtmlText(Times(p, true)) + "\"><b>" + HtmlText(p.title) + "</b><span>" +
         Times(p, false) + "</span></div>";
}

// The next local whole hour after t; a zone may be offset from UTC by a part of an hour.
long long NextHour(long long t)
{
  const long long local = t + LocalOffset(t);
  const long long next = t - (local % kHourSeconds + kHourSeconds) % kHourSeconds + kHourSeconds;
  return next;
}

// Above the rows: each day's date over its part of the span, and a clock at every hour. The
// corner above the names keeps the time zone in view, by name alone so that it fits the narrow
// column, and whole on hover.
std::string Scale(const SessionData& data)
{
  std::string days;
  std::string hours;
  long long dayStart = data.guideStart;
  for (long long hour = NextHour(data.guideStart); hour < data.guideEnd; hour = NextHour(hour))
  {
    hours += "<div class=\"hour\" style=\"left:" + Px(Pixels(hour - data.guideStart)) + "\">" +
             ClockText(hour) + "</div>";
    // The day that starts here names its date once, in the band above the clocks.
    if (ClockText(hour) != "00:00")
      continue;
    days += "<div class=\"day\" style=\"left:" + Px(Pixels(dayStart - data.guideStart)) +
            ";width:" + Px(Pixels(hour - dayStart)) + "\"><b>" + HtmlText(DateText(dayStart)) +
            "</b></div>";
    dayStart = hour;
  }
  days += "<div class=\"day\" style=\"left:" + Px(Pixels(dayStart - data.guideStart)) +
          ";width:" + Px(Pixels(data.guideEnd - dayStart)) + "\"><b>" +
          HtmlText(DateText(dayStart)) + "</b></div>";
  return "<div class=\"corner\" title=\"" +
         HtmlText("times in " + ZonesText(data.guideStart, data.guideEnd)) + "\">times in<br>" +
         HtmlText(ZoneNames(data.guideStart, data.guideEnd)) + "</div><div class=\"scale\">" +
         days + hours + "</div>\n";
}

// The rest of a row after the channel's last programme, when its guide ends before the span.
std::string GuideEnd(const GuideRow& row, const SessionData& data)
{
  long long end = data.guideStart;
  for (const pvrhost::EpgRecord& programme : row.programmes)
    end = std::max(end, programme.endTime);
  if (end >= data.guideEnd)
    return "";
  const std::string text = row.programmes.empty() || end == data.guideStart
                               ? "no guide"
                               : "no guide after " + DateTimeText(end);
  return "<div class=\"end\" style=\"left:" + Px(Pixels(end - data.guideStart)) + "\" title=\"" +
         HtmlText(text) + "\"><span>" + HtmlText(text) + "</span></div>";
}

std::string Row(const GuideRow& row, const SessionData& data)
{
  const std::string id = std::to_string(row.channel.uniqueId);
  const std::string name = HtmlText(row.channel.channelName);
  std::string html = std::string("<div class=\"name") + (row.channel.isRadio ? " radio" : "") +
                     "\" title=\"" + id + " " + name + (row.channel.isRadio ? " (radio)" : "") +
                     "\"><small>" + id + "</small>" + name + "</div><div class=\"track" +
                     (row.channel.isRadio ? " radio" : "") + "\">";
  for (const pvrhost::EpgRecord& programme : row.programmes)
    html += Box(programme, data);
  return html + GuideEnd(row, data) + "</div>\n";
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
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
      "<title>Tavro TV guide</title>\n" +
      std::string(kStyle) + "</head><body>\n<header><h1>Tavro TV guide</h1>\n<p class=\"about\">" +
      std::to_string(data.guide.size()) + " channels, " + HtmlText(DateTimeText(data.guideStart)) +
      " to " + HtmlText(DateTimeText(data.guideEnd)) + "; times in " +
      HtmlText(ZonesText(data.guideStart, data.guideEnd)) +
      "</p>\n<p class=\"legend\"><span class=\"key tv\"></span>a TV channel's programme"
      "<span class=\"key radio\"></span>a radio channel's<span class=\"key line\"></span>now, " +
      ClockText(data.now) +
      ". Hold the pointer on a programme for its whole title and times.</p></header>\n"
      "<div class=\"guide\" style=\"--w:" +
      Px(width) + "\">\n";
  html += Scale(data);
  for (const GuideRow& row : data.guide)
    html += Row(row, data);
  if (data.now >= data.guideStart && data.now <= data.guideEnd)
    html += "<div class=\"now\" style=\"left:calc(var(--name) + " +
            Px(Pixels(data.now - data.guideStart)) + ")\"><span>now " + ClockText(data.now) +
            "</span></div>\n";
  return html + "</div>\n</body></html>\n";
}
} // namespace pvrhost_cli
