// A progress bar on stderr for long work: a count and the time left, drawn only on a terminal.
#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace pvrhost_cli
{
namespace
{
constexpr int kBarCells = 30;
}

Progress::Progress(std::string label, int total)
    : m_label(std::move(label)), m_total(total), m_enabled(isatty(STDERR_FILENO) == 1),
      m_started(std::chrono::steady_clock::now())
{
  Draw(0);
}

Progress::~Progress()
{
  if (m_enabled)
    std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

void Progress::Done(int count)
{
  Draw(count);
}

void Progress::Draw(int count)
{
  // A total of zero or less ends here too, which keeps the division below from a zero divisor.
  if (!m_enabled || m_total <= 0)
    return;
  // Rounds down: 7 of 20 gives 7 * 30 / 20 = 10 cells. The count has to stay within 0 and the
  // total, since the rest of the bar is a subtraction turned into an unsigned size.
  const int filled = count * kBarCells / m_total;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarCells - filled), '.');
  std::string left = "--";
  if (count > 0)
  {
    const auto elapsed = std::chrono::steady_clock::now() - m_started;
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // The mean time per finished item times the items left, rounded up to a whole second: 3 of 10
    // done in 4000 ms leaves 9333 ms, shown as 10s.
    left = TimeLeftText((ms * (m_total - count) / count + 999) / 1000);
  }
  // The carriage return draws over the previous bar, and the closing escape erases what a longer
  // one left behind.
  std::fprintf(stderr, "\r%s [%s] %d/%d, %s left\033[K", m_label.c_str(), bar.c_str(), count,
               m_total, left.c_str());
  std::fflush(stderr);
}

std::string TimeLeftText(long long seconds)
{
  char text[32];
  // 59 gives "59s", 60 gives "1m00s".
  if (seconds < 60)
    std::snprintf(text, sizeof(text), "%llds", seconds);
  else
    std::snprintf(text, sizeof(text), "%lldm%02llds", seconds / 60, seconds % 60);
  return text;
}
} // namespace pvrhost_cli
