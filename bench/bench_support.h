// What the benchmarks share: generated answers, the floor's fetch and parse, clocks and rows.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fake_data.h"
#include "fake_service.h"
#include "host.h"

namespace bench
{
// A catalogue of `channels` entries spread evenly over `groups` groups, in answer order. About
// a tenth are radio; names mix Latin and Cyrillic as the service's do.
std::vector<tavro_fake::Group> MakeCatalogue(int channels, int groups);
// The bytes of text that the add-on keeps per catalogue entry: name, icon path and group name.
std::size_t TextHeld(const std::vector<tavro_fake::Group>& groups);

// One day of guide: `count` programmes back to back from `midnight` plus half a minute.
std::vector<tavro_fake::Programme> MakeGuideDay(std::int64_t midnight, int count);

// The floor: one GET with a fresh libcurl handle, the answer parsed with Json::Reader. Returns
// the answer's size; false in `parsed` when the text did not parse.
std::size_t FetchAndParse(const std::string& url, bool& parsed);
// The address of an API function, as the add-on builds it.
std::string ApiUrl(const std::string& function);

// Starts the fake and routes libcurl to it through http_proxy.
void StartRouted(tavro_fake::FakeService& fake);

// Loads the add-on into the host with the fake's demo account in its settings, not yet created.
// False when the library does not load, with the reason in error, or with the benchmark skipped.
bool LoadSignedOut(pvrhost::Host& host, std::string& error);
bool LoadSignedOut(pvrhost::Host& host, benchmark::State& state);

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One row of the closing table. `unit` is "ms", "ns" or "MiB"; a goal of 0 means none: the row
// only reports. The add-on's and the floor's values are averages per iteration in that unit.
// A run may leave several rows, numbered from 0 in the order they are to appear.
void SetRow(benchmark::State& state, const std::string& title, const std::string& unit,
            double addon, double floor, double goal, int index = 0);
// A row whose goal is that the add-on's value exceeds the floor's by at most `margin`.
void SetMarginRow(benchmark::State& state, const std::string& title, const std::string& unit,
                  double addon, double floor, double margin, int index = 0);
// A row whose goal is that the add-on's value is at most `limit`; the floor is shown beside it.
void SetLimitRow(benchmark::State& state, const std::string& title, const std::string& unit,
                 double addon, double floor, double limit, int index = 0);
// The counter name of a row's value: "addon", "addon_1", ...
std::string RowCounter(const char* name, int index);
} // namespace bench
