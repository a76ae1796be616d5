// The channel catalogue: one "channel_list" request until it holds a channel, then memory only.
#include "TavroTV.h"
#include "tavro_answers.h"

#include <json/value.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{
// After an answer of this size or more, glibc is asked to hand its free pages back (the memory
// rows' resident figures, with and without the trim). A small answer's freed blocks are soon
// reused, and the sweep is not worth its cost.
constexpr size_t kLargeAnswerBytes = 256 * 1024;

// The parsed answer was many small blocks, now free, among the catalogue's own. glibc keeps
// small freed blocks in its bins and by itself returns only the top of its heap; asked, it
// returns every whole free page.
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
  size_t answerBytes = 0;
  {
    const std::lock_guard<std::mutex> lock(m_catalogueMutex);
    if (!m_catalogueFilled.load(std::memory_order_relaxed))
      answerBytes = FillChannelList();
  }
  // Outside the lock: the sweep goes through every arena of the media center's process.
  if (answerBytes >= kLargeAnswerBytes)
    ReturnFreeMemory();
  // An empty catalogue may be filled by another thread at any moment: it is never handed out.
  static const ChannelList none;
  return m_catalogueFilled.load(std::memory_order_acquire) ? m_channelList : none;
}

TavroTV::CatalogueAnswer TavroTV::FetchChannelList()
{
  Json::Value root;
  std::string answer;
  if (!CallApiFunction("channel_list", ParamList(), root, &answer))
    return CatalogueAnswer();
  const size_t answerBytes = answer.size();
  std::string().swap(answer); // parsed: the text is not needed while the answer is read
  return CatalogueAnswer{tavro::ReadChannelList(root), answerBytes};
}

size_t TavroTV::FillChannelList()
{
  CatalogueAnswer fetched = FetchChannelList();
  if (!fetched.channels.empty())
  {
    m_channelList = std::move(fetched.channels);
    m_catalogueFilled.store(true, std::memory_order_release);
  }
  return fetched.answerBytes;
}

GroupList TavroTV::GetGroupList()
{
  return GetChannelList().GroupNames();
}
