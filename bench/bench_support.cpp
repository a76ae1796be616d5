// Generated answers, the floor's fetch and parse, and the rows the table is made of.
#include "bench_support.h"

#include "proxy_route.h"

#include <curl/curl.h>
#include <json/reader.h>

#include <cstdlib>
#include <memory>

namespace bench
{
namespace
{
// The write callback for libcurl: the data has no terminating zero, so its length must come from
// size * count. Returning any other number would make libcurl abort the transfer with a write
// error.
size_t Append(void* buffer, size_t size, size_t count, void* text)
{
  static_cast<std::string*>(text)->append(static_cast<const char*>(buffer), size * count);
  return size * count;
}

// Lets unique_ptr release the handle on every way out of FetchAndParse.
struct CurlCleanup
{
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
} // namespace

// The result depends on the two counts alone, so runs are comparable. With any channels at all,
// groups must be above zero, since the channels are placed by index into the groups.
std::vector<tavro_fake::Group> MakeCatalogue(int channels, int groups)
{
  std::vector<tavro_fake::Group> catalogue(static_cast<size_t>(groups));
  for (int g = 0; g < groups; ++g)
    catalogue[g].name = (g % 3 == 0 ? "Кино " : "Sport ") + std::to_string(g + 1);
  // The group index is i * groups / channels, widened to 64 bits before multiplying. With 10
  // channels in 3 groups, channels 0 to 3 go to group 0, 4 to 6 to group 1 and 7 to 9 to group 2.
  for (int i = 0; i < channels; ++i)
  {
    tavro_fake::Channel channel;
    channel.id = 1000 + i;
    channel.name = (i % 2 == 0 ? "Первый канал " : "Channel ") + std::to_string(i) + " HD";
    channel.icon = "/img/ico/" + std::to_string(channel.id) + ".gif";
    // Channels 0, 10, 20 and so on are radio.
    channel.isVideo = i % 10 != 0;
    // Contiguous runs: the answer lists each group's channels together.
    catalogue[static_cast<size_t>(static_cast<long long>(i) * groups / channels)]
        .channels.push_back(channel);
  }
  return catalogue;
}

// The group name is counted once per channel, because ReadChannel copies it into each record.
// Sizes are in bytes, so a Cyrillic letter in UTF-8 counts as two.
std::size_t TextHeld(const std::vector<tavro_fake::Group>& groups)
{
  std::size_t bytes = 0;
  for (const tavro_fake::Group& group : groups)
    for (const tavro_fake::Channel& channel : group.channels)
      bytes += channel.name.size() + channel.icon.size() + group.name.size();
  return bytes;
}

std::vector<tavro_fake::Programme> MakeGuideDay(std::int64_t midnight, int count)
{
  std::vector<tavro_fake::Programme> day;
  // Whole seconds only, and count must not be zero. For 48 programmes each lasts 1800 seconds; for
  // 7 each lasts 12342, which leaves 6 seconds of the day uncovered.
  const std::int64_t length = 86400 / count;
  for (int i = 0; i < count; ++i)
  {
    const std::int64_t start = midnight + 30 + i * length;
    day.push_back(
        {"Программа " + std::to_string(i) + ": news, film and talk", start, start + length});
  }
  return day;
}

// Each call makes and destroys its own handle, so no connection is reused and the set-up cost is
// part of what is measured.
std::size_t FetchAndParse(const std::string& url, bool& parsed)
{
  std::string body;
  std::unique_ptr<CURL, CurlCleanup> handle(curl_easy_init());
  curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_perform(handle.get());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::Reader reader;
#pragma GCC diagnostic pop
  Json::Value root;
  parsed = reader.parse(body, root);
  // Keeps the compiler from discarding the parsed tree, which nothing else reads.
  benchmark::DoNotOptimize(root);
  return body.size();
}

std::string ApiUrl(const std::string& function)
{
  return TAVRO_API_BASE_URL + function;
}

void StartRouted(tavro_fake::FakeService& fake)
{
  fake.Start();
  test_support::RouteRequestsTo(fake.ProxyUrl());
}

bool LoadSignedOut(pvrhost::Host& host, std::string& error)
{
  // Settings are stored only after a successful load; on failure the host gets none.
  if (!host.Load(TAVRO_ADDON_PATH, error))
    return false;
  host.SetSetting("login", "demo");
  host.SetSetting("password", "demo");
  return true;
}

bool LoadSignedOut(pvrhost::Host& host, benchmark::State& state)
{
  std::string error;
  if (LoadSignedOut(host, error))
    return true;
  // SkipWithError does not leave the benchmark function, so the caller must return when this gives
  // false.
  state.SkipWithError(error.c_str());
  return false;
}

std::string RowCounter(const char* name, int index)
{
  return index == 0 ? std::string(name) : std::string(name) + "_" + std::to_string(index);
}

// The label is static and grows from call to call: index 0 starts it afresh and higher ones
// append, so rows must be set in ascending order from 0. Rows "A" in ms and "B" in ns give "A
// [ms]|B [ns]", and a title must not contain '|' itself.
void SetRow(benchmark::State& state, const std::string& title, const std::string& unit,
            double addon, double floor, double goal, int index)
{
  // The label keeps every row's title; the reporter reads them back, split at '|'.
  static std::string label;
  const std::string row = title + " [" + unit + "]";
  label = index == 0 ? row : label + "|" + row;
  state.SetLabel(label);
  state.counters[RowCounter("addon", index)] = addon;
  state.counters[RowCounter("floor", index)] = floor;
  state.counters[RowCounter("goal", index)] = goal;
}

// The goal is passed as 0, meaning none, and the margin goes into a counter with the same index
// suffix, so "margin_1" belongs to "addon_1".
void SetMarginRow(benchmark::State& state, const std::string& title, const std::string& unit,
                  double addon, double floor, double margin, int index)
{
  SetRow(state, title, unit, addon, floor, 0, index);
  state.counters[RowCounter("margin", index)] = margin;
}

void SetLimitRow(benchmark::State& state, const std::string& title, const std::string& unit,
                 double addon, double floor, double limit, int index)
{
  SetRow(state, title, unit, addon, floor, 0, index);
  state.counters[RowCounter("limit", index)] = limit;
}
} // namespace bench
