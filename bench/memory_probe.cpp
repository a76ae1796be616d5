// The memory probe: a fresh process, the fake forked off before any thread, RSS from /proc.
#include "memory_probe.h"

#include <dlfcn.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "answer_bounds.h"
#include "bench_support.h"
#include "host.h"
#include "hostile_answers.h"
#include "proxy_route.h"

namespace
{
// False while the add-on's malloc_trim is to be kept from glibc.
bool g_addonTrims = true;

int GlibcTrim(size_t pad)
{
  using Trim = int (*)(size_t);
  static const Trim trim = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
  return trim != nullptr ? trim(pad) : 0;
}
} // namespace

// The binary exports this (bench/CMakeLists.txt), so the add-on's call of malloc_trim comes here
// rather than to glibc: the resident figure can then be taken without the trim as well.
extern "C" int malloc_trim(size_t pad)
{
  return g_addonTrims ? GlibcTrim(pad) : 0;
}

namespace bench
{
namespace
{
// A channel and day of the fake's guide: only the scripted answer comes back for them.
constexpr int kHostileChannel = 101;
constexpr long long kHostileDay = 1393977600; // 5 March 2014, 00:00 UTC

// The bytes that malloc has handed out.
double HeapInUse()
{
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd); // large blocks are mapped apart
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const char* field)
{
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.compare(0, key.size(), key) == 0)
      return std::atof(line.c_str() + key.size()) * 1024.0;
  return 0;
}

// Lowers the high-water mark to the current resident size, so the peak is this fetch's own.
bool ResetPeak()
{
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  return static_cast<bool>(refs);
}

// The fake service runs in a child, started before this process has any thread of its own.
pid_t ForkService(const std::function<void(tavro_fake::FakeService&)>& setup, int& port)
{
  int fds[2];
  if (pipe(fds) != 0)
    return -1;
  const pid_t child = fork();
  if (child == 0)
  {
    close(fds[0]);
    tavro_fake::FakeService fake;
    setup(fake);
    fake.Start();
    const int started = fake.Port();
    if (write(fds[1], &started, sizeof(started)) != sizeof(started))
      _exit(1);
    pause(); // until the probe kills it
    _exit(0);
  }
  close(fds[1]);
  const bool read_ok = child > 0 && read(fds[0], &port, sizeof(port)) == sizeof(port);
  close(fds[0]);
  return read_ok ? child : -1;
}

template <typename Fetch> MemoryUse Measure(Fetch fetch)
{
  MemoryUse use;
  if (!ResetPeak())
    return use;
  const double rss = StatusBytes("VmRSS");
  const double heap = HeapInUse();
  use.ok = fetch();
  use.retainedBytes = StatusBytes("VmRSS") - rss;
  use.peakBytes = StatusBytes("VmHWM") - rss;
  use.heapBytes = HeapInUse() - heap;
  return use;
}

// Creates the add-on (the sign-in also brings libcurl to its working size) and measures `call`.
template <typename Call> MemoryUse MeasureAddonCall(Call call)
{
  pvrhost::Host host;
  std::string error;
  if (!LoadSignedOut(host, error) || host.Create() != 0)
    return MemoryUse();
  const MemoryUse use = Measure([&] { return call(host); });
  host.Destroy();
  return use;
}

MemoryUse MeasureAddon()
{
  return MeasureAddonCall([](pvrhost::Host& host) { return host.ChannelsAmount() > 0; });
}

// The call that reads the function's answer. A hostile sign-in answer is met in a renewal: the
// session of the first, scripted sign-in is none that the fake knows, so the tuning meets code 11.
MemoryUse MeasureHostile(const std::string& function)
{
  return MeasureAddonCall(
      [&](pvrhost::Host& host)
      {
        std::vector<pvrhost::EpgRecord> records;
        if (function == "channel_list")
          host.ChannelsAmount();
        else if (function == "epg")
          host.Guide(kHostileChannel, kHostileDay, kHostileDay + 86400, records);
        else
          host.Stream(kHostileChannel);
        return true;
      });
}

void ScriptHostile(tavro_fake::FakeService& fake, const std::string& function, int shape)
{
  const tavro::AnswerBounds& bounds = tavro::BoundsOf(function);
  std::string body = tavro_fake::HostileAnswer(
      function, static_cast<tavro_fake::HostileShape>(shape), bounds.bytes, bounds.values);
  if (function == "login")
  {
    fake.Script("login", R"({"sid":"unknown","sid_name":"TAVROSID"})");
    fake.Script("login", std::move(body));
  }
  else
    fake.ScriptAlways(function, std::move(body));
}

MemoryUse MeasureFloor()
{
  bool parsed = false;
  FetchAndParse(ApiUrl("login"), parsed); // libcurl's first use, outside the measure
  return Measure(
      [&]
      {
        FetchAndParse(ApiUrl("channel_list"), parsed);
        return parsed;
      });
}
} // namespace

int RunMemoryProbe(const std::string& subject, int channels, int groups)
{
  // "hostile:FUNCTION" reads the function's worst answer of the shape numbered `channels`.
  const std::string hostile = subject.rfind("hostile:", 0) == 0 ? subject.substr(8) : "";
  int port = 0;
  const pid_t service = ForkService(
      [&](tavro_fake::FakeService& fake)
      {
        if (!hostile.empty())
          return ScriptHostile(fake, hostile, channels);
        fake.ScriptAlways("channel_list",
                          tavro_fake::CatalogueJson(MakeCatalogue(channels, groups)));
      },
      port);
  if (service < 0)
    return 1;
  test_support::RouteRequestsToPort(port);
  g_addonTrims = subject != "addon-untrimmed";
  const MemoryUse use = !hostile.empty()     ? MeasureHostile(hostile)
                        : subject == "floor" ? MeasureFloor()
                                             : MeasureAddon();
  kill(service, SIGTERM);
  waitpid(service, nullptr, 0);
  std::printf("%d %.0f %.0f %.0f\n", use.ok ? 1 : 0, use.retainedBytes, use.peakBytes,
              use.heapBytes);
  return use.ok ? 0 : 1;
}

MemoryUse ProbeMemory(const std::string& subject, int channels, int groups)
{
  MemoryUse use;
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0)
    return use;
  self[length] = '\0';
  const std::string command = std::string("'") + self + "' --memory-probe " + subject + " " +
                              std::to_string(channels) + " " + std::to_string(groups);
  FILE* probe = popen(command.c_str(), "r");
  if (probe == nullptr)
    return use;
  int ok = 0;
  const int fields =
      std::fscanf(probe, "%d %lf %lf %lf", &ok, &use.retainedBytes, &use.peakBytes, &use.heapBytes);
  const int status = pclose(probe);
  use.ok = fields == 4 && ok == 1 && status == 0;
  return use;
}
} // namespace bench
