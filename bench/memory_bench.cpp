// Memory: what the cached catalogue keeps in use and resident, the peak of fetching it, and the
// peak of reading the worst answer that the add-on lets through.
#include <algorithm>
#include <string>

#include "bench_support.h"
#include "memory_probe.h"

namespace
{
constexpr double kMiB = 1024.0 * 1024.0;

struct Sizes
{
  double answer = 0, text = 0;
};

Sizes CatalogueSizes(int channels, int groups)
{
  const auto catalogue = bench::MakeCatalogue(channels, groups);
  return {static_cast<double>(tavro_fake::CatalogueJson(catalogue).size()),
          static_cast<double>(bench::TextHeld(catalogue))};
}

// The heap that the cached catalogue keeps in use, with the bytes of text it holds beside it,
// and what stays resident: as the add-on leaves it, which hands glibc's free pages back after a
// large answer, and as it would without that trim.
void MemoryInUse(benchmark::State& state)
{
  const int channels = static_cast<int>(state.range(0)), groups = static_cast<int>(state.range(1));
  const Sizes sizes = CatalogueSizes(channels, groups);
  bench::MemoryUse addon, untrimmed;
  for (auto _ : state)
  {
    addon = bench::ProbeMemory("addon", channels, groups);
    untrimmed = bench::ProbeMemory("addon-untrimmed", channels, groups);
  }
  if (!addon.ok || !untrimmed.ok)
    return state.SkipWithError("the memory probe failed");
  state.counters["answer_mib"] = sizes.answer / kMiB;
  const std::string cached = std::to_string(channels) + " channels cached";
  bench::SetLimitRow(state, "Memory in use with " + cached + " vs. text held", "MiB",
                     addon.heapBytes / kMiB, sizes.text / kMiB, 16);
  bench::SetRow(state, "… resident with " + cached + ", after the trim", "MiB",
                addon.retainedBytes / kMiB, sizes.text / kMiB, 0, 1);
  bench::SetRow(state, "… resident with " + cached + ", without the trim", "MiB",
                untrimmed.retainedBytes / kMiB, sizes.text / kMiB, 0, 2);
}

// The peak while the add-on fetches and reads the catalogue, against the peak of fetching and
// parsing the same answer with libcurl and jsoncpp alone.
void MemoryPeak(benchmark::State& state)
{
  const int channels = static_cast<int>(state.range(0)), groups = static_cast<int>(state.range(1));
  const Sizes sizes = CatalogueSizes(channels, groups);
  bench::MemoryUse addon, floor;
  for (auto _ : state)
  {
    addon = bench::ProbeMemory("addon", channels, groups);
    floor = bench::ProbeMemory("floor", channels, groups);
  }
  if (!addon.ok || !floor.ok)
    return state.SkipWithError("the memory probe failed");
  state.counters["answer_mib"] = sizes.answer / kMiB;
  bench::SetRow(state,
                "Memory peak fetching " + std::to_string(channels) + " channels (answer " +
                    std::to_string(sizes.answer / kMiB).substr(0, 4) + " MiB) vs. floor's peak",
                "MiB", addon.peakBytes / kMiB, floor.peakBytes / kMiB, 1.25);
}

// The peak while the add-on reads the worst answer of each function that its bounds let through,
// in each hostile shape, against the peak of fetching a real catalogue of 20,000 channels. The
// first row is the worst of all; the others give each function's worst.
void MemoryPeakHostile(benchmark::State& state)
{
  const char* const functions[] = {"channel_list", "epg", "get_url", "login"};
  const char* const kinds[] = {"catalogue", "guide day", "stream address", "sign-in"};
  const int shapes = 3; // tavro_fake::HostileShape's
  double worst[4] = {0, 0, 0, 0};
  bench::MemoryUse real;
  bool ok = true;
  for (auto _ : state)
  {
    real = bench::ProbeMemory("addon", 20000, 500);
    for (int f = 0; f < 4; ++f)
      for (int shape = 0; shape < shapes; ++shape)
      {
        const bench::MemoryUse use =
            bench::ProbeMemory(std::string("hostile:") + functions[f], shape, 0);
        ok = ok && use.ok;
        worst[f] = std::max(worst[f], use.peakBytes);
      }
  }
  if (!real.ok || !ok)
    return state.SkipWithError("the memory probe failed");
  const double all = *std::max_element(worst, worst + 4);
  bench::SetMarginRow(state,
                      "Memory peak reading the worst answer let through vs. fetching 20000 "
                      "channels",
                      "MiB", all / kMiB, real.peakBytes / kMiB, 128);
  for (int f = 0; f < 4; ++f)
    bench::SetRow(state, std::string("… worst ") + kinds[f] + " answer", "MiB", worst[f] / kMiB,
                  real.peakBytes / kMiB, 0, f + 1);
}
} // namespace

BENCHMARK(MemoryInUse)->Args({50000, 500})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryPeak)->Args({20000, 500})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryPeakHostile)->Iterations(1)->Unit(benchmark::kMillisecond);
