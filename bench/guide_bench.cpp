// The guide: a week's window for one channel against seven fetches and parses of the same days.
#include <chrono>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host.h"
#include "media_center_copies.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kDays = 7;
constexpr int kChannel = 1000;
constexpr std::int64_t kFirstMidnight = 1767225600; // 2026-01-01 00:00 UTC

std::vector<std::string> MakeWeek(int perDay)
{
  std::vector<std::string> days;
  for (int d = 0; d < kDays; ++d)
    days.push_back(tavro_fake::GuideJson(bench::MakeGuideDay(kFirstMidnight + d * 86400, perDay)));
  return days;
}

void QueueWeek(tavro_fake::FakeService& fake, const std::vector<std::string>& week)
{
  for (const std::string& day : week)
    fake.Script("epg", day);
}

// The window runs from the first midnight to the seventh: seven requests, one per date. The
// last programme runs past its end and is still on air there, so the host gets all 7 * perDay.
void GuideWeek(benchmark::State& state)
{
  const int perDay = static_cast<int>(state.range(0));
  const std::vector<std::string> week = MakeWeek(perDay);
  tavro_fake::FakeService fake;
  bench::StartRouted(fake);
  pvrhost::Host host;
  if (!bench::LoadSignedOut(host, state))
    return;
  if (host.Create() != 0)
    return state.SkipWithError("the add-on did not sign in");
  // The entries are kept as the media center keeps them, each in an object of its own.
  bench::MediaCenterCopies kept;
  host.SetRecordKeeper(&kept);
  std::vector<pvrhost::EpgRecord> none;
  double addonTotal = 0, floorTotal = 0;
  for (auto _ : state)
  {
    QueueWeek(fake, week);
    kept.Clear();
    const Clock::time_point start = Clock::now();
    host.Guide(kChannel, kFirstMidnight, kFirstMidnight + kDays * 86400, none);
    const double addon = bench::SecondsSince(start);
    state.SetIterationTime(addon);
    addonTotal += addon;
    QueueWeek(fake, week);
    bool parsedAll = true;
    const Clock::time_point floorStart = Clock::now();
    for (int d = 0; d < kDays; ++d)
    {
      bool parsed = false;
      bench::FetchAndParse(bench::ApiUrl("epg?cid=1000&day=0" + std::to_string(d + 1) + "0126"),
                           parsed);
      parsedAll = parsedAll && parsed;
    }
    floorTotal += bench::SecondsSince(floorStart);
    if (kept.guide.size() != static_cast<size_t>(kDays * perDay) || !parsedAll)
      return state.SkipWithError("the add-on or the floor did not get the week");
  }
  const double n = static_cast<double>(state.iterations());
  bench::SetRow(state, "Guide, 7-day window at " + std::to_string(perDay) + " programmes a day",
                "ms", addonTotal / n * 1e3, floorTotal / n * 1e3, 1.25);
}
} // namespace

BENCHMARK(GuideWeek)->Arg(60)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
