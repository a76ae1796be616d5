// A progress bar on stderr for long work: a count and the time left, drawn only on a terminal.
#pragma once

#include <chrono>
#include <string>

namespace pvrhost_cli
{
class Progress
{
public:
  // Draws nothing unless stderr is a terminal, so that pipes and CI logs stay clean.
  Progress(std::string label, int total);
  ~Progress(); // clears the bar
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Done(int count);

private:
  void Draw(int count);

  std::string m_label;
  int m_total;
  bool m_enabled;
  std::chrono::steady_clock::time_point m_started;
};

// "12s", "3m05s": the time left as a person reads it.
std::string TimeLeftText(long long seconds);
} // namespace pvrhost_cli
