// The catalogue: the first fetch against its floor, and a full host refresh from the cache.
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host.h"
#include "media_center_copies.h"

namespace
{
using Clock = std::chrono::steady_clock;

struct Expected
{
  std::vector<unsigned> tv, radio;
  std::vector<std::string> groupNames; // in byte order
  std::map<std::string, std::vector<unsigned>> members;
};

Expected ExpectedRefresh(const std::vector<tavro_fake::Group>& catalogue)
{
  Expected expected;
  for (const tavro_fake::Group& group : catalogue)
  {
    expected.groupNames.push_back(group.name);
    for (const tavro_fake::Channel& channel : group.channels)
    {
      (channel.isVideo ? expected.tv : expected.radio).push_back(static_cast<unsigned>(channel.id));
      expected.members[group.name].push_back(static_cast<unsigned>(channel.id));
    }
  }
  std::sort(expected.groupNames.begin(), expected.groupNames.end());
  return expected;
}

std::vector<unsigned> Ids(const std::vector<pvrhost::ChannelRecord>& records)
{
  std::vector<unsigned> ids;
  for (const pvrhost::ChannelRecord& record : records)
    ids.push_back(record.uniqueId);
  return ids;
}

// A refresh that hands the host anything but the catalogue, in its order, measures nothing.
std::string RefreshMismatch(pvrhost::Host& host, const Expected& expected)
{
  std::vector<pvrhost::ChannelRecord> channels;
  host.Channels(false, channels);
  if (Ids(channels) != expected.tv)
    return "the TV channels differ from the catalogue";
  host.Channels(true, channels);
  if (Ids(channels) != expected.radio)
    return "the radio channels differ from the catalogue";
  std::vector<pvrhost::GroupRecord> groups;
  host.Groups(false, groups);
  if (host.GroupsAmount() != static_cast<int>(expected.groupNames.size()) ||
      groups.size() != expected.groupNames.size())
    return "the group count differs from the catalogue";
  std::vector<pvrhost::MemberRecord> members;
  for (size_t i = 0; i < groups.size(); ++i)
  {
    if (groups[i].groupName != expected.groupNames[i])
      return "the groups are not the catalogue's, in byte order";
    host.Members(groups[i].groupName, members);
    std::vector<unsigned> ids;
    for (const pvrhost::MemberRecord& member : members)
      if (member.groupName == groups[i].groupName)
        ids.push_back(member.channelUniqueId);
    if (ids != expected.members.at(groups[i].groupName))
      return "the members of " + groups[i].groupName + " differ from the catalogue";
  }
  return std::string();
}

std::string Size(benchmark::State& state)
{
  return std::to_string(state.range(0)) + " channels / " + std::to_string(state.range(1)) +
         " groups";
}

// GetChannels on an empty cache: the add-on fetches, reads and hands over the TV channels, which
// the host copies as the media center does. The sign-in and sign-out of each fresh create stay
// outside the time.
void FirstFetch(benchmark::State& state)
{
  const auto catalogue = bench::MakeCatalogue(state.range(0), state.range(1));
  const std::string url = bench::ApiUrl("channel_list");
  tavro_fake::FakeService fake;
  bench::StartRouted(fake);
  fake.ScriptAlways("channel_list", tavro_fake::CatalogueJson(catalogue));
  const size_t tvCount = ExpectedRefresh(catalogue).tv.size();
  pvrhost::Host host;
  if (!bench::LoadSignedOut(host, state))
    return;
  // The records are kept as the media center keeps them, each in an object of its own.
  bench::MediaCenterCopies kept;
  host.SetRecordKeeper(&kept);
  std::vector<pvrhost::ChannelRecord> none;
  double addonTotal = 0, floorTotal = 0, handOverTotal = 0;
  for (auto _ : state)
  {
    if (host.Create() != 0)
    {
      state.SkipWithError("the add-on did not sign in");
      return;
    }
    const Clock::time_point start = Clock::now();
    host.Channels(false, none);
    const double addon = bench::SecondsSince(start);
    const size_t handedOver = kept.channels.size();
    kept.Clear();
    // The same request again answers from the cache: the hand-over alone.
    const Clock::time_point handOverStart = Clock::now();
    host.Channels(false, none);
    handOverTotal += bench::SecondsSince(handOverStart);
    kept.Clear();
    host.Destroy();
    state.SetIterationTime(addon);
    addonTotal += addon;
    bool parsed = false;
    const Clock::time_point floorStart = Clock::now();
    bench::FetchAndParse(url, parsed);
    floorTotal += bench::SecondsSince(floorStart);
    if (handedOver != tvCount || !parsed)
    {
      state.SkipWithError("the add-on or the floor did not get the catalogue");
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  bench::SetRow(state, "First catalogue fetch, " + Size(state), "ms", addonTotal / n * 1e3,
                floorTotal / n * 1e3, 1.25);
  // Reported beside it: the fetch and read without the records' hand-over to the host, which
  // the cached repeat of the request measures.
  bench::SetRow(state, "… of which fetch and read, without the hand-over", "ms",
                (addonTotal - handOverTotal) / n * 1e3, floorTotal / n * 1e3, 0, 1);
}

// What the host asks after start-up: TV and radio channels, the group count, the groups, and
// the members of every group, all answered from the cached catalogue.
void Refresh(benchmark::State& state)
{
  const auto catalogue = bench::MakeCatalogue(state.range(0), state.range(1));
  const Expected expected = ExpectedRefresh(catalogue);
  tavro_fake::FakeService fake;
  bench::StartRouted(fake);
  fake.ScriptAlways("channel_list", tavro_fake::CatalogueJson(catalogue));
  pvrhost::Host host;
  if (!bench::LoadSignedOut(host, state) || host.Create() != 0 || host.ChannelsAmount() == 0)
    return state.SkipWithError("the add-on did not cache the catalogue");
  const std::string mismatch = RefreshMismatch(host, expected);
  if (!mismatch.empty())
    return state.SkipWithError(mismatch.c_str());
  std::vector<pvrhost::ChannelRecord> channels;
  std::vector<pvrhost::GroupRecord> groups;
  std::vector<pvrhost::MemberRecord> members;
  double listingTotal = 0, membersTotal = 0, refreshTotal = 0;
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    host.Channels(false, channels);
    host.Channels(true, channels);
    const double listing = bench::SecondsSince(start);
    benchmark::DoNotOptimize(host.GroupsAmount());
    host.Groups(true, groups);
    host.Groups(false, groups);
    const Clock::time_point membersStart = Clock::now();
    for (const pvrhost::GroupRecord& group : groups)
      host.Members(group.groupName, members);
    membersTotal += bench::SecondsSince(membersStart);
    listingTotal += listing;
    const double refresh = bench::SecondsSince(start);
    refreshTotal += refresh;
    state.SetIterationTime(refresh);
  }
  const double n = static_cast<double>(state.iterations());
  bench::SetRow(state, "Members of all groups vs. listing all channels, " + Size(state), "ms",
                membersTotal / n * 1e3, listingTotal / n * 1e3, 2.0);
  state.counters["refresh_ms"] = refreshTotal / n * 1e3;
}
} // namespace

BENCHMARK(FirstFetch)
    ->Args({2000, 50})
    ->Args({2000, 500})
    ->Args({20000, 50})
    ->Args({20000, 500})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(Refresh)
    ->Args({20000, 50})
    ->Args({20000, 500})
    ->Args({20000, 2000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.5);
