// The host's overhead: one call through the add-on's function table to a fixed-answer operation.
#include <chrono>
#include <string>

#include "bench_support.h"
#include "host.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kBatch = 10000;

// The same work in this binary: a call through a pointer the compiler cannot see through.
__attribute__((noinline)) const char* LocalBackendName()
{
  return "Tavro TV";
}
const char* (*volatile g_localCall)() = &LocalBackendName;

void TableCall(benchmark::State& state)
{
  pvrhost::Host host;
  std::string error;
  if (!host.Load(TAVRO_ADDON_PATH, error))
    return state.SkipWithError(error.c_str());
  const char* (*const backendName)() = host.Table().GetBackendName;
  double addonTotal = 0, floorTotal = 0;
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kBatch; ++i)
      benchmark::DoNotOptimize(backendName());
    const double addon = bench::SecondsSince(start);
    state.SetIterationTime(addon);
    addonTotal += addon;
    const Clock::time_point floorStart = Clock::now();
    for (int i = 0; i < kBatch; ++i)
      benchmark::DoNotOptimize(g_localCall());
    floorTotal += bench::SecondsSince(floorStart);
  }
  const double calls = static_cast<double>(state.iterations()) * kBatch;
  state.counters["calls"] = calls;
  bench::SetRow(state, "One call through the function table (GetBackendName)", "ns",
                addonTotal / calls * 1e9, floorTotal / calls * 1e9, 0);
}
} // namespace

BENCHMARK(TableCall)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.2);
