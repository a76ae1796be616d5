// The test host's side of the callback libraries: settings, notifications and record transfers.
#include <cstring>
#include <new>

#include "host.h"

namespace pvrhost
{
namespace
{
// Answers the calls that come back from the callback libraries, each of which carries the Host as
// its untyped addonData. Registration hands out the host's callback tables, or null when a refusal
// is simulated, and logs the step. The four transfer callbacks share Accept, which matches the
// handle to a running request under m_requestMutex and checks the record's kind before the record
// is copied or given to the keeper.
Host& Of(void* addonData)
{
  return *static_cast<Host*>(addonData);
}
} // namespace

CB_AddOnLib* Host::RegisterAddonLib(void* addonData)
{
  Host& host = Of(addonData);
  if (host.m_simulate == Simulate::RefuseAddonRegistration)
  {
    host.m_registrationLog.push_back("refuse addon");
    return nullptr;
  }
  host.m_registrationLog.push_back("register addon");
  // The table is a member of the host, so the pointer is good only as long as the host lives.
  return &host.m_addonCallbacks;
}

void Host::UnregisterAddonLib(void* addonData, CB_AddOnLib*)
{
  Of(addonData).m_registrationLog.push_back("unregister addon");
}

CB_PVRLib* Host::RegisterPvrLib(void* addonData)
{
  Host& host = Of(addonData);
  if (host.m_simulate == Simulate::RefusePvrRegistration)
  {
    host.m_registrationLog.push_back("refuse pvr");
    return nullptr;
  }
  host.m_registrationLog.push_back("register pvr");
  return &host.m_pvrCallbacks;
}

void Host::UnregisterPvrLib(void* addonData, CB_PVRLib*)
{
  Of(addonData).m_registrationLog.push_back("unregister pvr");
}

// The media center copies the whole value and its NUL, whatever its length, and so does this host
// for every value that fits the add-on's buffer of 64 KiB. It refuses a longer one, which no
// person types, so that a test never overruns the add-on's memory.
bool Host::GetSettingCallback(void* addonData, const char* name, void* value)
{
  Host& host = Of(addonData);
  if (name == nullptr)
    return false;
  // Logged before the lookup, so SettingsAsked also shows names the host has no value for, and
  // repeats as often as they are asked.
  host.m_settingsAsked.push_back(name);
  const auto setting = host.m_settings.find(name);
  // The 1 is the terminating NUL: with 64 KiB, 65,535 characters still fit and 65,536 do not. On
  // false the add-on's buffer is left untouched.
  if (setting == host.m_settings.end() || value == nullptr ||
      setting->second.size() + 1 > kAddonSettingBuffer)
    return false;
  std::memcpy(value, setting->second.c_str(), setting->second.size() + 1);
  return true;
}

void Host::QueueNotificationCallback(void* addonData, int type, const char* text)
{
  Of(addonData).m_notifications.push_back({type, text != nullptr ? text : ""});
}

template <typename Take>
void Host::Accept(Kind kind, ADDON_HANDLE handle, const void* entry, Take take)
{
  // Held until take has finished, so transfers from several threads go one at a time. A keeper
  // therefore runs under this lock and must not call HandlesMatched or StrayTransfers, which take
  // it too.
  const std::lock_guard<std::mutex> lock(m_requestMutex);
  Request** const slot = RunningSlot(handle);
  Request* const running = slot != nullptr ? *slot : nullptr;
  // A transfer outside any request clears this flag and also counts as stray below. A null or
  // wrong-kind record under a running handle only counts as stray.
  if (running == nullptr)
    m_handlesMatched = false;
  if (entry == nullptr || running == nullptr || running->kind != kind)
  {
    ++m_strayTransfers;
    return;
  }
  Request& request = *running;
  // With m_throwAfter at 2, two records are taken and the third transfer throws; with 0 the first
  // one does. The count is each request's own.
  if (m_throwAfter >= 0 && request.taken >= static_cast<std::size_t>(m_throwAfter))
    throw std::bad_alloc();
  take(request);
  // Reached only when take did not throw, so a failed copy is not counted. Records given to a
  // keeper count as well.
  ++request.taken;
}

void Host::TransferChannelCallback(void* addonData, ADDON_HANDLE handle, const PVR_CHANNEL* entry)
{
  Host& host = Of(addonData);
  // The lambda may dereference entry because Accept calls it only after its null check.
  host.Accept(Kind::Channels, handle, entry,
              [&](Request& r)
              {
                if (host.m_keeper != nullptr)
                  host.m_keeper->KeepChannel(*entry);
                else
                  r.channels.push_back(CopyChannel(*entry));
              });
}

void Host::TransferGroupCallback(void* addonData, ADDON_HANDLE handle,
                                 const PVR_CHANNEL_GROUP* entry)
{
  Host& host = Of(addonData);
  // A group record handed over during any other kind of request never reaches this lambda.
  host.Accept(Kind::Groups, handle, entry,
              [&](Request& r)
              {
                if (host.m_keeper != nullptr)
                  host.m_keeper->KeepGroup(*entry);
                else
                  r.groups.push_back(CopyGroup(*entry));
              });
}

void Host::TransferMemberCallback(void* addonData, ADDON_HANDLE handle,
                                  const PVR_CHANNEL_GROUP_MEMBER* entry)
{
  Host& host = Of(addonData);
  host.Accept(Kind::Members, handle, entry,
              [&](Request& r)
              {
                if (host.m_keeper != nullptr)
                  host.m_keeper->KeepMember(*entry);
                else
                  r.members.push_back(CopyMember(*entry));
              });
}

void Host::TransferEpgCallback(void* addonData, ADDON_HANDLE handle, const EPG_TAG* entry)
{
  Host& host = Of(addonData);
  // A tag's title is a pointer into the add-on's memory. CopyEpg turns it into a string of the
  // host's own, while a keeper gets the tag itself and has to copy what it wants to keep.
  host.Accept(Kind::Guide, handle, entry,
              [&](Request& r)
              {
                if (host.m_keeper != nullptr)
                  host.m_keeper->KeepEpg(*entry);
                else
                  r.epg.push_back(CopyEpg(*entry));
              });
}
} // namespace pvrhost
