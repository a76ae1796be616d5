// Live streams: the host plays the address handed out here; the add-on reads no stream itself.
#include "TavroTV.h"
#include "addon.h"
#include "xbmc_pvr_dll.h"

std::string g_currentURL;

namespace
{
const char* TuneTo(const PVR_CHANNEL& channel)
{
  const std::string url = g_tavroTV->GetUrl(static_cast<int>(channel.iUniqueId));
  if (url.empty())
    return nullptr; // the previous address stays, but is not handed out again
  g_currentURL = url;
  return g_currentURL.c_str();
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
