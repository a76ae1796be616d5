// The channel catalogue: one "channel_list" request until it holds a channel, then memory only.
#include "TavroTV.h"
#include "tavro_answers.h"

#include <json/value.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{
// After an answer of this size or more, free pages are handed back: without it the retained-memory
// row (20,000 channels, an answer of 1.7 MiB) stands at 17.9 times the text held rather than 1.5
// (goal 2). A small answer's freed blocks are soon reused, and the sweep is not worth its cost.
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
  bool largeAnswerRead = false;
  {
    const std::lock_guard<std::mutex> lock(m_catalogueMutex);
    if (!m_catalogueFilled.load(std::memory_order_relaxed))
      largeAnswerRead = FillChannelList();
  }
  // Outside the lock: the sweep goes through every arena of the media center's process.
  if (largeAnswerRead)
    ReturnFreeMemory();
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

bool TavroTV::FillChannelList()
{
  size_t answerBytes = 0;
  ChannelList channels = FetchChannelList(answerBytes);
  if (!channels.empty())
  {
    m_channelList = std::move(channels);
    m_catalogueFilled.store(true, std::memory_order_release);
  }
  return answerBytes >= kLargeAnswerBytes;
}

GroupList TavroTV::GetGroupList()
{
  const ChannelList& channels = GetChannelList();
  GroupList groups;
  for (size_t group = 0; group < channels.GroupCount(); ++group)
    groups.emplace_hint(groups.end(), channels.GroupName(group));
  return groups;
}

ChannelList::Positions TavroTV::GroupMemberPositions(std::string_view groupName) const
{
  if (!m_catalogueFilled.load(std::memory_order_acquire))
    return ChannelList::Positions();
  return m_channelList.MemberPositions(groupName);
}
