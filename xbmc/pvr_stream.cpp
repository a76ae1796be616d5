// Live streams: the host plays the address handed out here; the add-on reads no stream itself.
#include <map>
#include <mutex>
#include <thread>

#include "TavroTV.h"
#include "addon.h"
#include "xbmc_pvr_dll.h"

std::string g_currentURL;

namespace
{
// The host tunes from several threads, and reads the text that one call returned while another
// thread tunes; so every thread gets an address of its own, which only its next tuning replaces.
// Thread ids are reused once a thread ends, so there are about as many entries as the host has
// threads that tune. Not thread_local: glibc keeps a library whose thread_local objects have
// destructors loaded after dlclose, for as long as a thread that used one lives.
std::map<std::thread::id, std::string> g_threadURLs;
std::mutex g_streamMutex; // guards g_currentURL and g_threadURLs, never during an exchange

const char* TuneTo(const PVR_CHANNEL& channel)
{
  const std::string url = g_tavroTV->GetUrl(static_cast<int>(channel.iUniqueId)).value.url;
  if (url.empty())
    return nullptr; // the previous address stays, but is not handed out again
  const std::lock_guard<std::mutex> lock(g_streamMutex);
  std::string& address = g_threadURLs[std::this_thread::get_id()];
  address = url;
  g_currentURL = url;
  return address.c_str();
}
} // namespace

extern "C"
{
  const char* GetLiveStreamURL(const PVR_CHANNEL& channel)
  {
    return Guarded<const char*>(nullptr, [&] { return IsCreated() ? TuneTo(channel) : nullptr; });
  }

  PVR_ERROR GetStreamProperties(PVR_STREAM_PROPERTIES* /*pProperties*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  bool OpenLiveStream(const PVR_CHANNEL& /*channel*/)
  {
    return false;
  }
  void CloseLiveStream(void) {}
  int ReadLiveStream(unsigned char* /*pBuffer*/, unsigned int /*iBufferSize*/)
  {
    return -1;
  }
  long long SeekLiveStream(long long /*iPosition*/, int /*iWhence*/)
  {
    return -1;
  }
  long long PositionLiveStream(void)
  {
    return -1;
  }
  long long LengthLiveStream(void)
  {
    return -1;
  }
  // A constant: the add-on tracks no current channel.
  int GetCurrentClientChannel(void)
  {
    return 10;
  }
  bool SwitchChannel(const PVR_CHANNEL& /*channel*/)
  {
    return false;
  }
  PVR_ERROR SignalStatus(PVR_SIGNAL_STATUS& /*signalStatus*/)
  {
    return PVR_ERROR_NOT_IMPLEMENTED;
  }
  unsigned int GetChannelSwitchDelay(void)
  {
    return 0;
  }
  bool CanPauseStream(void)
  {
    return false;
  }
  void PauseStream(bool /*bPaused*/) {}
  bool CanSeekStream(void)
  {
    return false;
  }
  bool SeekTime(int /*time*/, bool /*backwards*/, double* /*startpts*/)
  {
    return false;
  }
  void SetSpeed(int /*speed*/) {}
}
