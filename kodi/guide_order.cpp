// The order in which Kodi asks for its channels' guides, and the channels it will ask for next.
#include "guide_order.h"

#include <utility>

namespace tavro_kodi
{
void GuideOrder::Order::Set(std::vector<int> order)
{
  channels = std::move(order);
  position.clear();
  // An id that occurs twice keeps its first position, as emplace leaves an existing entry alone.
  for (size_t i = 0; i < channels.size(); ++i)
    position.emplace(channels[i], i);
}

// No value means the two calls are not neighbours in this order, so Next tries the other one; an
// empty list means they are, with nothing left to ask, and ends the search. In 1, 2, 3, 4, 5, with
// 2 then 3 called and 4 already asked, the result is 5.
std::optional<std::vector<int>> GuideOrder::Order::After(int before, int last, size_t count,
                                                         const std::unordered_set<int>& asked) const
{
  const auto at = position.find(last);
  const auto previous = position.find(before);
  if (at == position.end() || previous == position.end() || previous->second + 1 != at->second)
    return std::nullopt;
  std::vector<int> next;
  for (size_t i = at->second + 1; i < channels.size() && next.size() < count; ++i)
    if (asked.count(channels[i]) == 0)
      next.push_back(channels[i]);
  return next;
}

void GuideOrder::SetCatalogue(std::vector<int> channels)
{
  m_catalogue.Set(std::move(channels));
}

bool GuideOrder::Called(int channel, const GuideWindow& window)
{
  const bool newPass = m_pass.empty() || m_asked.count(channel) != 0;
  if (newPass)
  {
    // A pass of one call leaves the last order as it was.
    if (m_pass.size() >= 2)
      m_lastPass.Set(std::move(m_pass));
    m_pass.clear();
    m_asked.clear();
    m_inOrderFrom = 0;
  }
  m_window = window;
  m_pass.push_back(channel);
  m_asked.insert(channel);
  return newPass;
}

std::vector<int> GuideOrder::Next(size_t count) const
{
  // After an Interrupt at five calls, the pass must reach seven before its last two count.
  if (m_pass.size() < m_inOrderFrom + 2)
    return {};
  const int before = m_pass[m_pass.size() - 2];
  for (const Order* order : {&m_lastPass, &m_catalogue})
    if (std::optional<std::vector<int>> next = order->After(before, m_pass.back(), count, m_asked))
      return *next;
  return {};
}

bool GuideOrder::AtTheEnd() const
{
  // Calling back() on an empty pass would be undefined.
  if (m_pass.empty())
    return false;
  for (const Order* order : {&m_lastPass, &m_catalogue})
    if (!order->channels.empty() && order->channels.back() == m_pass.back())
      return true;
  return false;
}

void GuideOrder::Interrupt()
{
  m_inOrderFrom = m_pass.size();
}
} // namespace tavro_kodi
