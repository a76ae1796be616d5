// The channel catalogue: one "channel_list" request until it holds a channel, then memory only.
#include "TavroTV.h"
#include "api_answer.h"
#include "api_names.h"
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

tavro::Outcome<const ChannelList&> TavroTV::GetChannelList()
{
  if (m_catalogueFilled.load(std::memory_order_acquire))
    return {m_channelList};
  const CatalogueAnswer fetched = FillChannelList();
  // Outside any lock: the sweep goes through every arena of the media center's process.
  if (fetched.answerBytes >= kLargeAnswerBytes)
    ReturnFreeMemory();
  return CachedChannelList(fetched.failure);
}

tavro::Outcome<const ChannelList&> TavroTV::CachedChannelList() const
{
  return CachedChannelList(tavro::Failure::NotFetched);
}

tavro::Outcome<const ChannelList&> TavroTV::CachedChannelList(tavro::Failure otherwise) const
{
  // An empty catalogue may be filled by another thread at any moment: it is never handed out.
  static const ChannelList none;
  if (m_catalogueFilled.load(std::memory_order_acquire))
    return {m_channelList};
  return {none, otherwise};
}

TavroTV::CatalogueAnswer TavroTV::FetchChannelList()
{
  Answer answer = CallApi(tavro::api::kChannelList, ParamList());
  if (!answer.parsed)
    return CatalogueAnswer{ChannelList(), 0, answer.failure};
  const size_t answerBytes = answer.text.size();
  std::string().swap(answer.text); // parsed: the text is not needed while the answer is read
  return CatalogueAnswer{tavro::ReadChannelList(answer.root), answerBytes, answer.failure};
}

// One thread fetches; the others that find the catalogue empty meanwhile wait for its fetch,
// without a lock held, and fetch again themselves when it failed.
TavroTV::CatalogueAnswer TavroTV::FillChannelList()
{
  {
    std::unique_lock<std::mutex> lock(m_catalogueMutex);
    m_catalogueFetched.wait(lock, [this] { return !m_catalogueFetching; });
    if (m_catalogueFilled.load(std::memory_order_relaxed))
      return CatalogueAnswer();
    m_catalogueFetching = true;
  }
  // Whatever the fetch does, throw included, the threads that wait for it are let go after it.
  struct FetchEnd
  {
    TavroTV& client;
    ~FetchEnd()
    {
      const std::lock_guard<std::mutex> lock(client.m_catalogueMutex);
      client.m_catalogueFetching = false;
      client.m_catalogueFetched.notify_all();
    }
  } end{*this};
  CatalogueAnswer fetched = FetchChannelList();
  if (!fetched.channels.empty())
  {
    const std::lock_guard<std::mutex> lock(m_catalogueMutex);
    m_channelList = std::move(fetched.channels);
    m_catalogueFilled.store(true, std::memory_order_release);
  }
  return fetched;
}

tavro::Outcome<GroupList> TavroTV::GetGroupList()
{
  const tavro::Outcome<const ChannelList&> channels = GetChannelList();
  return {channels.value.GroupNames(), channels.failure};
}
