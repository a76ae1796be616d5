// The test host: loads a PVR add-on as the media center does, serves its callbacks, keeps copies.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "records.h"
#include "xbmc_callback_block.h"
#include "xbmc_pvr_table.h"

namespace pvrhost
{
struct Notification
{
  int type;
  std::string text;
};

// What the host shows the add-on instead of its two working callback libraries.
enum class Simulate
{
  None,
  MissingAddonLibrary,     // the base folder holds no add-on library
  MissingPvrLibrary,       // the add-on library is there, the PVR library is not
  MissingAddonFunction,    // the add-on library lacks XBMC_queue_notification
  MissingPvrFunction,      // the PVR library lacks PVR_transfer_epg_entry
  RefuseAddonRegistration, // the host answers the add-on library's registration with null
  RefusePvrRegistration    // the host answers the PVR library's registration with null
};

// The add-on's entry points outside its function table.
struct EntryPoints
{
  GetAddonFunction getAddon = nullptr;
  AddonCreateFunction create = nullptr;
  AddonGetStatusFunction getStatus = nullptr;
  AddonDestroyFunction destroy = nullptr;
  AddonHasSettingsFunction hasSettings = nullptr;
  AddonGetSettingsFunction getSettings = nullptr;
  AddonSetSettingFunction setSetting = nullptr;
  AddonFreeSettingsFunction freeSettings = nullptr;
  AddonStopFunction stop = nullptr;
  AddonAnnounceFunction announce = nullptr;
  const char* (*guiApiVersion)() = nullptr;
  const char* (*minGuiApiVersion)() = nullptr;
};

// Takes the records handed over in place of the host's own copies and checks, as another host
// keeps them: the benchmarks keep them as the media center does.
class RecordKeeper
{
public:
  virtual ~RecordKeeper() = default;
  virtual void KeepChannel(const PVR_CHANNEL& record) = 0;
  virtual void KeepGroup(const PVR_CHANNEL_GROUP& record) = 0;
  virtual void KeepMember(const PVR_CHANNEL_GROUP_MEMBER& record) = 0;
  virtual void KeepEpg(const EPG_TAG& record) = 0;
};

class Host
{
public:
  Host();
  // Destroys the add-on if it is still created, then unloads it.
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Loads the add-on, resolves its entry points and lets get_addon fill the table. False with a
  // one-line message when the file cannot be loaded or an entry point is missing.
  bool Load(const std::string& addonPath, std::string& error);
  const PVRClient& Table() const { return m_table; }
  const EntryPoints& Entries() const { return m_entries; }
  // Any symbol of the loaded add-on, or null.
  void* Symbol(const char* name) const;

  // The settings that the host answers the add-on's GetSetting with.
  void SetSetting(const std::string& name, const std::string& value);
  void RemoveSetting(const std::string& name);
  std::vector<std::string> SettingsAsked() const { return m_settingsAsked; }

  void SetSimulation(Simulate s) { m_simulate = s; }
  // The folder below which the base folders lie (host/addons, host-missing-*/).
  void SetCallbackRoot(const std::string& folder) { m_callbackRoot = folder; }
  // The base folder that ADDON_Create is told, as chosen by the simulation.
  std::string CallbackFolder() const;
  // The callback block handed to the last ADDON_Create, for tests that call the callback
  // libraries themselves.
  const AddonCB& CallbackBlock() const { return m_block; }

  // The lifecycle entry points, called directly.
  int Create();
  int Status();
  void Destroy();
  bool HasSettings();
  unsigned GetSettings(void* place);
  int SetSetting_Addon(const char* name, const void* value);

  const std::vector<Notification>& Notifications() const { return m_notifications; }
  void ClearNotifications() { m_notifications.clear(); }
  // "register addon", "register pvr", "unregister pvr", "unregister addon", in call order.
  const std::vector<std::string>& RegistrationLog() const { return m_registrationLog; }

  // The PVR operations, callable from several threads at once as the media center calls them.
  // Each record request runs under a fresh handle and returns the operation's result; out
  // receives the copies of the records handed during the call under that handle.
  int ChannelsAmount();
  int GroupsAmount();
  int Channels(bool radio, std::vector<ChannelRecord>& out);
  int Groups(bool radio, std::vector<GroupRecord>& out);
  int Members(const std::string& group, std::vector<MemberRecord>& out);
  int Guide(int channelUid, long long start, long long end, std::vector<EpgRecord>& out);
  // GetLiveStreamURL: a copy of the text, nullopt for a null pointer.
  std::optional<std::string> Stream(int channelUid);
  // The pointer itself, for tests of its lifetime.
  const char* StreamRaw(int channelUid);

  // While a keeper is set, the records of a request go to it and the request's out stays empty;
  // null gives them back to the host's own copies.
  void SetRecordKeeper(RecordKeeper* keeper) { m_keeper = keeper; }

  // From now on every transfer throws std::bad_alloc once its request has taken `records`
  // records, as a media center that runs out of memory while it copies; < 0 ends it.
  void ThrowOnTransferAfter(int records);

  // True while every transfer came with the handle of a request running then and none came
  // outside a request.
  bool HandlesMatched() const;
  // Records handed that their request does not hand (a group during a channel request, say), or
  // handed outside any request, or null records.
  int StrayTransfers() const;

private:
  enum class Kind
  {
    None,
    Channels,
    Groups,
    Members,
    Guide
  };
  // One record request while it runs: what it asks for and the copies taken so far.
  struct Request
  {
    explicit Request(Kind asked) : kind(asked) {}
    Kind kind;
    std::size_t taken = 0;
    std::vector<ChannelRecord> channels;
    std::vector<GroupRecord> groups;
    std::vector<MemberRecord> members;
    std::vector<EpgRecord> epg;
  };
  template <typename Operation> int RunRequest(Request& request, Operation operation);
  // The slot in m_running of a handle of the ring, or null for any other address.
  Request** RunningSlot(ADDON_HANDLE handle);
  // Hands the request running under the handle to take, if the entry belongs to it.
  template <typename Take>
  void Accept(Kind kind, ADDON_HANDLE handle, const void* entry, Take take);
  template <typename Slot> Slot Need(Slot slot, const char* name) const;

  static CB_AddOnLib* RegisterAddonLib(void* addonData);
  static void UnregisterAddonLib(void* addonData, CB_AddOnLib* cb);
  static CB_PVRLib* RegisterPvrLib(void* addonData);
  static void UnregisterPvrLib(void* addonData, CB_PVRLib* cb);
  static bool GetSettingCallback(void* addonData, const char* name, void* value);
  static void QueueNotificationCallback(void* addonData, int type, const char* text);
  static void TransferChannelCallback(void* addonData, ADDON_HANDLE, const PVR_CHANNEL*);
  static void TransferGroupCallback(void* addonData, ADDON_HANDLE, const PVR_CHANNEL_GROUP*);
  static void TransferMemberCallback(void* addonData, ADDON_HANDLE,
                                     const PVR_CHANNEL_GROUP_MEMBER*);
  static void TransferEpgCallback(void* addonData, ADDON_HANDLE, const EPG_TAG*);

  void* m_library = nullptr;
  PVRClient m_table{};
  EntryPoints m_entries;
  Simulate m_simulate = Simulate::None;
  std::string m_callbackRoot;
  std::string m_libPath;
  std::string m_clientPath;
  AddonCB m_block{};
  PVR_PROPERTIES m_properties{};
  CB_AddOnLib m_addonCallbacks{};
  CB_PVRLib m_pvrCallbacks{};
  bool m_created = false;
  RecordKeeper* m_keeper = nullptr;

  std::map<std::string, std::string> m_settings;
  std::vector<std::string> m_settingsAsked;
  std::vector<Notification> m_notifications;
  std::vector<std::string> m_registrationLog;

  // Guards the fields below: requests run and transfer on the callers' threads.
  mutable std::mutex m_requestMutex;
  // Every request gets a handle of its own, taken in turn from a ring of many: a handle kept past
  // its request is not a running one for the next thousand requests, and a long benchmark's
  // millions of requests cost the host no fresh memory each.
  static constexpr size_t kHandleRing = 1024;
  std::vector<ADDON_HANDLE_STRUCT> m_handles = std::vector<ADDON_HANDLE_STRUCT>(kHandleRing);
  int m_requests = 0;
  // The request that runs under each handle of the ring, or null: found without a search.
  std::vector<Request*> m_running = std::vector<Request*>(kHandleRing);
  bool m_handlesMatched = true;
  int m_strayTransfers = 0;
  int m_throwAfter = -1;
};
} // namespace pvrhost
