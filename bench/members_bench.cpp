// Flat in groups: the members of every group, asked of the same channels grouped coarsely and
// finely, in turn within each iteration so that the machine's load falls on both alike. A guard
// against a search whose cost grows with the groups, not a target.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kRounds = 10; // members of all groups, asked again and again per create

// Creates the add-on on the catalogue, lets it fetch outside the time, and times kRounds of
// asking the members of every group. Negative when the add-on did not get the catalogue.
double TimeMembers(pvrhost::Host& host, tavro_fake::FakeService& fake, const std::string& answer,
                   size_t groupCount)
{
  fake.ScriptAlways("channel_list", answer);
  std::vector<pvrhost::GroupRecord> groups;
  if (host.Create() != 0 || host.ChannelsAmount() == 0 || host.Groups(false, groups) != 0 ||
      groups.size() != groupCount)
    return -1;
  std::vector<pvrhost::MemberRecord> members;
  const Clock::time_point start = Clock::now();
  for (int round = 0; round < kRounds; ++round)
    for (const pvrhost::GroupRecord& group : groups)
      host.Members(group.groupName, members);
  const double seconds = bench::SecondsSince(start);
  host.Destroy();
  return seconds;
}

// The middle iteration's time per round: a busy machine slows some iterations, never speeds any.
double MedianRound(std::vector<double> times)
{
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2] / kRounds;
}

void MembersFlat(benchmark::State& state)
{
  const int channels = static_cast<int>(state.range(0));
  const int fewest = static_cast<int>(state.range(1)), most = static_cast<int>(state.range(2));
  const std::string coarse = tavro_fake::CatalogueJson(bench::MakeCatalogue(channels, fewest));
  const std::string fine = tavro_fake::CatalogueJson(bench::MakeCatalogue(channels, most));
  tavro_fake::FakeService fake;
  bench::StartRouted(fake);
  pvrhost::Host host;
  if (!bench::LoadSignedOut(host, state))
    return;
  std::vector<double> coarseTimes, fineTimes;
  for (auto _ : state)
  {
    const double coarseTime = TimeMembers(host, fake, coarse, static_cast<size_t>(fewest));
    const double fineTime = TimeMembers(host, fake, fine, static_cast<size_t>(most));
    if (coarseTime < 0 || fineTime < 0)
      return state.SkipWithError("the add-on did not cache the catalogue");
    coarseTimes.push_back(coarseTime);
    fineTimes.push_back(fineTime);
    state.SetIterationTime(coarseTime + fineTime);
  }
  bench::SetRow(state,
                "Members of all groups, " + std::to_string(most) + " vs. " +
                    std::to_string(fewest) + " groups at the same channels (flat)",
                "ms", MedianRound(fineTimes) * 1e3, MedianRound(coarseTimes) * 1e3, 2.0);
}
} // namespace

BENCHMARK(MembersFlat)
    ->Args({20000, 50, 2000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);
