// The channel catalogue: one "channel_list" request until it holds a channel, then memory only.
#include "TavroTV.h"
#include "tavro_answers.h"

#include <json/value.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{
// Handing free pages back sweeps every arena of the process, and the next fetch then touches
// fresh pages: worth it after a large answer, whose parsed tree took about ten times its size
// (a catalogue of some thousands of channels), and not after a small one, whose blocks the next
// allocations reuse.
constexpr size_t kLargeAnswerBytes = 256 * 1024;

// The parsed answer was many small blocks, now free, and the catalogue is a few large ones that
// share no page with them, so an allocator that returns whole free pages gives them all back.
// glibc keeps small freed blocks in its bins and by itself returns only the top of its heap:
// it is asked to.
void ReturnFreeMemory()
{
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}
} // namespace

const ChannelList& TavroTV::GetChannelList()
{
  if (m_catalogueFilled.load(std::memory_order_acquire))
    return m_channelList;
  {
    const std::lock_guard<std::mutex> lock(m_catalogueMutex);
    if (!m_catalogueFilled.load(std::memory_order_relaxed))
      FillChannelList();
  }
  // An empty catalogue may be filled by another thread at any moment: it is never handed out.
  static const ChannelList none;
  return m_catalogueFilled.load(std::memory_order_acquire) ? m_channelList : none;
}

ChannelList TavroTV::FetchChannelList(size_t& answerBytes)
{
  Json::Value root;
  std::string answer;
  if (!CallApiFunction("channel_list", ParamList(), root, &answer))
    return ChannelList();
  answerBytes = answer.size();
  std::string().swap(answer); // parsed: the text is not needed while the answer is read
  return tavro::ReadChannelList(root);
}

void TavroTV::FillChannelList()
{
  size_t answerBytes = 0;
  ChannelList channels = FetchChannelList(answerBytes);
  if (channels.empty())
    return;
  m_channelList = std::move(channels);
  m_catalogueFilled.store(true, std::memory_order_release);
  if (answerBytes >= kLargeAnswerBytes)
    ReturnFreeMemory();
}

GroupList TavroTV::GetGroupList()
{
  const ChannelList& channels = GetChannelList();
  GroupList groups;
  for (size_t group = 0; group < channels.GroupCount(); ++group)
    groups.emplace_hint(groups.end(), channels.GroupName(group));
  return groups;
}

ChannelList::Positions TavroTV::GetGroupMembers(std::string_view groupName) const
{
  if (!m_catalogueFilled.load(std::memory_order_acquire))
    return ChannelList::Positions();
  return m_channelList.MemberPositions(groupName);
}
