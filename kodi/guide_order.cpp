// The order in which Kodi asks for its channels' guides, and the channels it will ask for next.
#include "guide_order.h"

#include <utility>

namespace tavro_kodi
{
void GuideOrder::SetCatalogue(std::vector<int> channels)
{
  m_catalogue = std::move(channels);
  if (m_lastPass.empty())
    IndexReference();
}

const std::vector<int>& GuideOrder::Reference() const
{
  return m_lastPass.empty() ? m_catalogue : m_lastPass;
}

void GuideOrder::IndexReference()
{
  m_position.clear();
  const std::vector<int>& reference = Reference();
  for (size_t i = 0; i < reference.size(); ++i)
    m_position.emplace(reference[i], i);
}

bool GuideOrder::Called(int channel, const GuideWindow& window)
{
  const bool newPass = m_pass.empty() || window != m_window;
  if (newPass)
  {
    if (m_pass.size() >= 2)
    {
      m_lastPass = std::move(m_pass);
      IndexReference();
    }
    m_pass.clear();
    m_asked.clear();
    m_inOrderFrom = 0;
    m_window = window;
  }
  m_pass.push_back(channel);
  m_asked[channel] = true;
  return newPass;
}

std::vector<int> GuideOrder::Next(size_t count) const
{
  std::vector<int> next;
  if (m_pass.size() < m_inOrderFrom + 2)
    return next;
  const auto last = m_position.find(m_pass.back());
  const auto before = m_position.find(m_pass[m_pass.size() - 2]);
  if (last == m_position.end() || before == m_position.end() || before->second + 1 != last->second)
    return next;
  const std::vector<int>& reference = Reference();
  for (size_t i = last->second + 1; i < reference.size() && next.size() < count; ++i)
    if (m_asked.count(reference[i]) == 0)
      next.push_back(reference[i]);
  return next;
}

bool GuideOrder::AtTheEnd() const
{
  const std::vector<int>& reference = Reference();
  return !m_pass.empty() && !reference.empty() && m_pass.back() == reference.back();
}

void GuideOrder::Interrupt()
{
  m_inOrderFrom = m_pass.size();
}
} // namespace tavro_kodi
