// The test host's loading, lifecycle calls and PVR requests.
#include "host.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <stdexcept>

namespace pvrhost
{
namespace
{
// Loads a PVR add-on from a shared library, drives its lifecycle and runs its record requests,
// collecting what the add-on hands back. Load has to come first: it resolves the entry points and
// lets the add-on fill m_table. Create then passes the callback block through which the add-on's
// side registers with this host. A record request marks a handle of the ring as running and calls
// the table's operation; meanwhile the transfer callbacks put their copies into the Request, whose
// list finally moves to the caller. m_requestMutex guards the handles and running slots, so
// requests may overlap across threads.
template <typename T> bool Resolve(void* library, const char* name, T& function)
{
  function = reinterpret_cast<T>(dlsym(library, name));
  return function != nullptr;
}

std::string FolderOf(const std::string& path)
{
  // "/opt/tv/addon.so" gives "/opt/tv"; a bare "addon.so" has no slash and gives ".", the current
  // folder.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Only the id is set and every other byte is zero, so an operation given this record can identify
// the channel by nothing but iUniqueId.
PVR_CHANNEL ChannelWithId(int channelUid)
{
  PVR_CHANNEL channel;
  std::memset(&channel, 0, sizeof(channel));
  channel.iUniqueId = static_cast<unsigned>(channelUid);
  return channel;
}
} // namespace

// The media center's process holds libcurl itself, so unloading the add-on never unloads it.
// Without that, the leak checker of the sanitizer builds trips over the thread-local storage of
// a libcurl (and its TLS library) that came and went with the add-on.
static void HoldLibcurl()
{
  // The static makes the call happen once, however many hosts are built.
  static const char* const version = curl_version();
  (void)version;
}

Host::Host()
{
  HoldLibcurl();
  const char* root = std::getenv("PVRHOST_CALLBACK_ROOT");
  // A variable that is set but empty counts as unset, and the root compiled in applies.
  // SetCallbackRoot can still replace either before Create.
  m_callbackRoot = root != nullptr && *root != '\0' ? root : PVRHOST_CALLBACK_ROOT;
  m_addonCallbacks = {GetSettingCallback, QueueNotificationCallback};
  m_pvrCallbacks = {TransferChannelCallback, TransferGroupCallback, TransferMemberCallback,
                    TransferEpgCallback};
}

Host::~Host()
{
  // The add-on's destroy code lives in the library, so it has to run before dlclose. The null test
  // keeps Need from throwing out of the destructor.
  if (m_created && m_entries.destroy != nullptr)
    Destroy();
  if (m_library != nullptr)
    dlclose(m_library);
}

bool Host::Load(const std::string& addonPath, std::string& error)
{
  if (m_library != nullptr)
  {
    error = "an add-on is already loaded";
    return false;
  }
  // RTLD_NOW makes an unresolvable function fail here, with a message, and not at its first call.
  // RTLD_LOCAL keeps the add-on's symbols from serving libraries loaded later.
  m_library = dlopen(addonPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m_library == nullptr)
  {
    const char* why = dlerror();
    error = "cannot load the add-on " + addonPath + ": " + (why != nullptr ? why : "unknown error");
    return false;
  }
  EntryPoints& e = m_entries;
  // All the lookups run while the array is built; the loop below then reports the first missing
  // name in this order. The two version functions are looked up by their mangled C++ names, but
  // the message shows the plain ones.
  const std::pair<const char*, bool> found[] = {
      {"get_addon", Resolve(m_library, "get_addon", e.getAddon)},
      {"ADDON_Create", Resolve(m_library, "ADDON_Create", e.create)},
      {"ADDON_GetStatus", Resolve(m_library, "ADDON_GetStatus", e.getStatus)},
      {"ADDON_Destroy", Resolve(m_library, "ADDON_Destroy", e.destroy)},
      {"ADDON_HasSettings", Resolve(m_library, "ADDON_HasSettings", e.hasSettings)},
      {"ADDON_GetSettings", Resolve(m_library, "ADDON_GetSettings", e.getSettings)},
      {"ADDON_SetSetting", Resolve(m_library, "ADDON_SetSetting", e.setSetting)},
      {"ADDON_FreeSettings", Resolve(m_library, "ADDON_FreeSettings", e.freeSettings)},
      {"ADDON_Stop", Resolve(m_library, "ADDON_Stop", e.stop)},
      {"ADDON_Announce", Resolve(m_library, "ADDON_Announce", e.announce)},
      {"GetGUIAPIVersion", Resolve(m_library, "_Z16GetGUIAPIVersionv", e.guiApiVersion)},
      {"GetMininumGUIAPIVersion",
       Resolve(m_library, "_Z23GetMininumGUIAPIVersionv", e.minGuiApiVersion)},
  };
  for (const auto& [name, ok] : found)
    if (!ok)
    {
      error = std::string("the add-on ") + addonPath + " has no entry point " + name;
      return false;
    }
  // A slot that get_addon leaves alone stays null, which is what Need tests for before a call.
  std::memset(&m_table, 0, sizeof(m_table));
  m_entries.getAddon(&m_table);
  m_clientPath = FolderOf(addonPath);
  return true;
}

void* Host::Symbol(const char* name) const
{
  return m_library != nullptr ? dlsym(m_library, name) : nullptr;
}

void Host::SetSetting(const std::string& name, const std::string& value)
{
  m_settings[name] = value;
}

void Host::RemoveSetting(const std::string& name)
{
  m_settings.erase(name);
}

// The two refusing simulations take the default folder: they need working libraries, because the
// refusal only happens when a library registers.
std::string Host::CallbackFolder() const
{
  switch (m_simulate)
  {
  case Simulate::MissingAddonLibrary:
    return m_callbackRoot + "/host-missing-library/addon";
  case Simulate::MissingPvrLibrary:
    return m_callbackRoot + "/host-missing-library/pvr";
  case Simulate::MissingAddonFunction:
    return m_callbackRoot + "/host-missing-function/addon";
  case Simulate::MissingPvrFunction:
    return m_callbackRoot + "/host-missing-function/pvr";
  default:
    return m_callbackRoot + "/host/addons";
  }
}

// Hands back the slot itself, so that callers can check and call in one expression. The exception
// tells a host without a library from an add-on that left this one slot empty.
template <typename Slot> Slot Host::Need(Slot slot, const char* name) const
{
  if (slot == nullptr)
    throw std::runtime_error(m_library == nullptr ? std::string("no add-on is loaded")
                                                  : std::string("the add-on gives no ") + name);
  return slot;
}

int Host::Create()
{
  auto create = Need(m_entries.create, "ADDON_Create");
  // The block and the properties hold bare pointers into m_libPath and m_clientPath. Both strings
  // are members so that those pointers outlive this call; assigning either string anew may
  // invalidate them.
  m_libPath = CallbackFolder();
  m_block = {m_libPath.c_str(),  this,           RegisterAddonLib,
             UnregisterAddonLib, RegisterPvrLib, UnregisterPvrLib};
  m_properties = {m_clientPath.c_str(), m_clientPath.c_str()};
  const int status = create(&m_block, &m_properties);
  // With any other status the destructor does not call ADDON_Destroy.
  m_created = status == ADDON_STATUS_OK;
  return status;
}

int Host::Status()
{
  return Need(m_entries.getStatus, "ADDON_GetStatus")();
}

void Host::Destroy()
{
  Need(m_entries.destroy, "ADDON_Destroy")();
  // Cleared only after the add-on's function returns, so that the destructor does not destroy it a
  // second time.
  m_created = false;
}

bool Host::HasSettings()
{
  return Need(m_entries.hasSettings, "ADDON_HasSettings")();
}

unsigned Host::GetSettings(void* place)
{
  return Need(m_entries.getSettings,
              "ADDON_GetSettings")(static_cast<ADDON_StructSetting***>(place));
}

// Passes a value straight to the add-on. The map that SetSetting fills, and from which
// GetSettingCallback answers, stays as it was.
int Host::SetSetting_Addon(const char* name, const void* value)
{
  return Need(m_entries.setSetting, "ADDON_SetSetting")(name, value);
}

namespace
{
// The caller's list, emptied, to hold the request's copies: its room is reused, so a request
// that hands over a few records costs no allocation of its own.
template <typename Record> std::vector<Record> TakeStorage(std::vector<Record>& out)
{
  std::vector<Record> storage = std::move(out);
  storage.clear();
  return storage;
}

// The record that asks for a group's members: byte for byte a zeroed record with the name
// copied in, the name keeping its terminating NUL inside the field. One record per thread is
// kept, and only what the previous name left beyond the new one is cleared: zeroing the whole
// kilobyte for every request was a large part of what a request cost the host.
struct GroupRequestRecord
{
  PVR_CHANNEL_GROUP record;
  std::size_t nameUsed;
};
thread_local GroupRequestRecord t_groupAsked = {};

const PVR_CHANNEL_GROUP& GroupAsked(const std::string& group)
{
  GroupRequestRecord& asked = t_groupAsked;
  // A longer name is cut to leave the field's last byte, which is never written and stays zero as
  // the terminator.
  const std::size_t length = std::min(group.size(), sizeof(asked.record.strGroupName) - 1);
  std::memcpy(asked.record.strGroupName, group.data(), length);
  // After "Sports" (6 bytes), "TV" overwrites 2 bytes and this clears the 4 at offset 2. After a
  // shorter or equal name there is nothing to clear.
  if (asked.nameUsed > length)
    std::memset(asked.record.strGroupName + length, 0, asked.nameUsed - length);
  asked.nameUsed = length;
  return asked.record;
}
} // namespace

// Takes no lock itself: callers hold m_requestMutex. std::less gives a total order even for
// pointers outside the array, where a plain < would not, so a null or foreign handle is turned
// away before the subtraction.
Host::Request** Host::RunningSlot(ADDON_HANDLE handle)
{
  const std::less<const ADDON_HANDLE_STRUCT*> before;
  if (before(handle, m_handles.data()) || !before(handle, m_handles.data() + kHandleRing))
    return nullptr;
  return &m_running[static_cast<size_t>(handle - m_handles.data())];
}

template <typename Operation> int Host::RunRequest(Request& request, Operation operation)
{
  ADDON_HANDLE handle = nullptr;
  ADDON_HANDLE_STRUCT issued{};
  {
    const std::lock_guard<std::mutex> lock(m_requestMutex);
    // The first request takes index 0 and number 1; request 1025 comes back to index 0 with number
    // 1025, so the number still tells the two apart.
    handle = &m_handles[static_cast<size_t>(m_requests) % kHandleRing];
    *handle = ADDON_HANDLE_STRUCT{this, nullptr, ++m_requests};
    // Kept to compare with the ring's handle once the operation has returned.
    issued = *handle;
    *RunningSlot(handle) = &request;
  }
  int result = 0;
  try
  {
    // Runs without the lock: the transfer callbacks take the same mutex on their way in, and it is
    // not recursive.
    result = operation(handle);
  }
  catch (...)
  {
    // The Request is a local of the caller and dies as the exception unwinds, so the slot must not
    // go on pointing to it.
    const std::lock_guard<std::mutex> lock(m_requestMutex);
    *RunningSlot(handle) = nullptr;
    throw;
  }
  const std::lock_guard<std::mutex> lock(m_requestMutex);
  *RunningSlot(handle) = nullptr;
  // The handle is the host's: an add-on that writes into it has not handed it back unchanged.
  if (std::memcmp(&issued, handle, sizeof(issued)) != 0)
    m_handlesMatched = false;
  return result;
}

void Host::ThrowOnTransferAfter(int records)
{
  const std::lock_guard<std::mutex> lock(m_requestMutex);
  m_throwAfter = records;
}

bool Host::HandlesMatched() const
{
  const std::lock_guard<std::mutex> lock(m_requestMutex);
  return m_handlesMatched;
}

int Host::StrayTransfers() const
{
  const std::lock_guard<std::mutex> lock(m_requestMutex);
  return m_strayTransfers;
}

int Host::ChannelsAmount()
{
  return Need(m_table.GetChannelsAmount, "GetChannelsAmount")();
}

int Host::GroupsAmount()
{
  return Need(m_table.GetChannelGroupsAmount, "GetChannelGroupsAmount")();
}

// The records gather in the request, not in out, which is empty while the operation runs and stays
// empty if it throws. The result is returned as it came, and records handed over before an error
// result are kept. Groups, Members and Guide work the same way.
int Host::Channels(bool radio, std::vector<ChannelRecord>& out)
{
  auto operation = Need(m_table.GetChannels, "GetChannels");
  Request request(Kind::Channels);
  request.channels = TakeStorage(out);
  const int result = RunRequest(request, [&](ADDON_HANDLE h) { return operation(h, radio); });
  out = std::move(request.channels);
  return result;
}

int Host::Groups(bool radio, std::vector<GroupRecord>& out)
{
  auto operation = Need(m_table.GetChannelGroups, "GetChannelGroups");
  Request request(Kind::Groups);
  request.groups = TakeStorage(out);
  const int result = RunRequest(request, [&](ADDON_HANDLE h) { return operation(h, radio); });
  out = std::move(request.groups);
  return result;
}

int Host::Members(const std::string& group, std::vector<MemberRecord>& out)
{
  auto operation = Need(m_table.GetChannelGroupMembers, "GetChannelGroupMembers");
  // This refers to the thread's single record, which the next Members call on the same thread
  // overwrites.
  const PVR_CHANNEL_GROUP& request = GroupAsked(group);
  Request running(Kind::Members);
  running.members = TakeStorage(out);
  const int result = RunRequest(running, [&](ADDON_HANDLE h) { return operation(h, request); });
  out = std::move(running.members);
  return result;
}

int Host::Guide(int channelUid, long long start, long long end, std::vector<EpgRecord>& out)
{
  auto operation = Need(m_table.GetEPGForChannel, "GetEPGForChannel");
  const PVR_CHANNEL channel = ChannelWithId(channelUid);
  Request request(Kind::Guide);
  request.epg = TakeStorage(out);
  const int result = RunRequest(
      request, [&](ADDON_HANDLE h)
      { return operation(h, channel, static_cast<time_t>(start), static_cast<time_t>(end)); });
  out = std::move(request.epg);
  return result;
}

const char* Host::StreamRaw(int channelUid)
{
  // The channel record lives only until this function returns, while the pointer returned is the
  // add-on's own.
  const PVR_CHANNEL channel = ChannelWithId(channelUid);
  return Need(m_table.GetLiveStreamURL, "GetLiveStreamURL")(channel);
}

std::optional<std::string> Host::Stream(int channelUid)
{
  const char* address = StreamRaw(channelUid);
  // Building a string from a null pointer is undefined, so null becomes nullopt; an empty address
  // still comes back as an empty string.
  if (address == nullptr)
    return std::nullopt;
  return std::string(address);
}
} // namespace pvrhost
