// The channel catalogue: one "channel_list" request until it holds a channel, then memory only.
#include "TavroTV.h"
#include "tavro_answers.h"

#include <json/value.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{
// The parsed answer was many small blocks, now free, and the catalogue's few blocks lie below
// them, so an allocator that returns whole free pages gives them all back. glibc keeps small
// freed blocks in its bins and by itself returns only the top of its heap: it is asked to.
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

ChannelList TavroTV::FetchChannelList()
{
  ChannelList read;
  {
    Json::Value root;
    if (!CallApiFunction("channel_list", ParamList(), root))
      return read;
    read = tavro::ReadChannelList(root);
  } // the parsed answer goes here, before the catalogue is kept
  // Copied once the parsed answer is gone: the copy's few blocks are exact and take its freed
  // place low in the heap, while the blocks read above it go with the rest of it.
  return ChannelList(read);
}

void TavroTV::FillChannelList()
{
  ChannelList channels = FetchChannelList();
  if (channels.empty())
    return;
  m_channelList = std::move(channels);
  m_catalogueFilled.store(true, std::memory_order_release);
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
  return m_channelList.Members(groupName);
}
