// The order in which Kodi asks for its channels' guides, and the channels it will ask for next.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <unordered_set>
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

// Kodi 20 and 21 update the guide in passes: one thread asks for every channel's guide once, one
// call after the other, in the order of its channel numbers, TV before radio, each for the window
// that the pass took at its start. Kodi 20 may break a pass off and go on with the channels left
// a few seconds later, for a window taken then. So a pass ends when a channel is asked for again,
// and the window to fetch is that of the last call; a single channel's update is a call of its own.
class GuideOrder
{
public:
  // The catalogue's order, TV before radio.
  void SetCatalogue(std::vector<int> channels);
  // Kodi asks for the channel's guide for the window. True when the call begins a new pass: the
  // pass before, when it had two calls or more, becomes the order that the next ones follow.
  bool Called(int channel, const GuideWindow& window);
  // The channels that follow the last call, at most `count`: in the order of the last pass when
  // the last two calls followed it, one right after the other, else in the catalogue's when they
  // followed that; else none. Channels that this pass has asked for already are left out.
  std::vector<int> Next(size_t count) const;
  // Whether the last call asked for the last channel of the catalogue or of the last pass.
  bool AtTheEnd() const;
  // The next calls must follow an order anew, two in a row, before Next gives any.
  void Interrupt();

  const GuideWindow& Window() const { return m_window; }

private:
  // Channels in an order, and the position of each.
  struct Order
  {
    std::vector<int> channels;
    std::unordered_map<int, size_t> position;
    void Set(std::vector<int> order);
    // The channels after `last`, when `before` comes right before it.
    std::optional<std::vector<int>> After(int before, int last, size_t count,
                                          const std::unordered_set<int>& asked) const;
  };

  Order m_catalogue;
  Order m_lastPass;
  std::vector<int> m_pass; // this pass's calls, in their order
  std::unordered_set<int> m_asked;
  GuideWindow m_window;
  size_t m_inOrderFrom = 0; // the first call of m_pass that counts for an order
};
} // namespace tavro_kodi
