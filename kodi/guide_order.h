// The order in which Kodi asks for its channels' guides, and the channels it will ask for next.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace tavro_kodi
{
// The window of one guide call, in seconds since 1970.
struct GuideWindow
{
  long start = 0;
  long end = 0;
  bool operator==(const GuideWindow& other) const
  {
    return start == other.start && end == other.end;
  }
  bool operator!=(const GuideWindow& other) const { return !(*this == other); }
};

// Kodi 20 and 21 update the guide in passes: one thread asks for every channel's guide, one call
// after the other, in the order of its channel numbers, TV before radio, each for the same window
// of that pass (taken once at the pass's start). A pass is therefore the run of calls with one
// window; a single channel's update has a window of its own.
class GuideOrder
{
public:
  // The catalogue's order, TV before radio, for a first pass.
  void SetCatalogue(std::vector<int> channels);
  // Kodi asks for the channel's guide for the window. True when the call begins a new pass: the
  // pass before, when it had two calls or more, becomes the order that the next ones follow.
  bool Called(int channel, const GuideWindow& window);
  // The channels that follow the last call, at most `count`, in the order of the last pass, or,
  // before one, of the catalogue; none unless the last two calls followed that order, one right
  // after the other. Channels that this pass has asked for already are left out.
  std::vector<int> Next(size_t count) const;
  // Whether the last call asked for the last channel of that order.
  bool AtTheEnd() const;
  // The next calls must follow the order anew, two in a row, before Next gives any.
  void Interrupt();

  const GuideWindow& Window() const { return m_window; }
  size_t PassCalls() const { return m_pass.size(); }

private:
  // The order followed: the last pass's, or the catalogue's.
  const std::vector<int>& Reference() const;
  void IndexReference();

  std::vector<int> m_catalogue;
  std::vector<int> m_lastPass;
  std::vector<int> m_pass;                    // this pass's calls, in their order
  std::unordered_map<int, size_t> m_position; // of each channel in Reference()
  std::unordered_map<int, bool> m_asked;      // the channels this pass asked for
  GuideWindow m_window;
  size_t m_inOrderFrom = 0; // the first call of m_pass that counts for the order
};
} // namespace tavro_kodi
