// The callback libraries themselves: the setting-size contract, stray transfers, the variants.
#include <cstring>
#include <dlfcn.h>

#include "host_fixture.h"
#include "xbmc_callback_block.h"

using namespace xbmc;

namespace
{
// A callback library opened by the test beside the add-on's own use of it.
class Library
{
public:
  // RTLD_NOW makes unresolved functions fail here instead of at a later call. RTLD_LOCAL keeps
  // these names from serving other libraries, which matters as the variants export the same ones.
  explicit Library(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
  {
  }
  ~Library()
  {
    if (m_handle != nullptr)
      dlclose(m_handle);
  }
  bool Open() const { return m_handle != nullptr; }
  template <typename T> T Get(const char* name) const
  {
    // Null when the library lacks the name. The pointer is good only while this Library keeps its
    // handle open. Check Open() first: glibc takes a null handle as a search of the whole process.
    return reinterpret_cast<T>(dlsym(m_handle, name));
  }

private:
  void* m_handle;
};

// A base folder, as the host names it to the add-on.
std::string Folder(const std::string& sub)
{
  return std::string(CALLBACK_ROOT) + "/" + sub + "/";
}
const std::string kAddonLibrary = XBMC_ADDON_LIBRARY_PATH;
const std::string kPvrLibrary = XBMC_PVR_LIBRARY_PATH;

TEST_F(CreatedHostTest, GetSettingWritesTheWholeValueAndNulWhenBothFitTheAddonsBufferAndNothingElse)
{
  Library addonLib(Folder("host/addons") + kAddonLibrary);
  ASSERT_TRUE(addonLib.Open());
  auto registerMe = addonLib.Get<XBMC_register_me_fn>("XBMC_register_me");
  auto getSetting = addonLib.Get<XBMC_get_setting_fn>("XBMC_get_setting");
  void* block = const_cast<AddonCB*>(&m_host.CallbackBlock());
  void* cb = registerMe(block);
  ASSERT_NE(cb, nullptr);

  // The lengths lie on both sides of two edges. 1023 characters and a NUL fill 1024 bytes, and
  // 1024 go one past that. 65535 and a NUL fill 65536 bytes, the most accepted here, so 65536
  // characters are refused.
  const struct
  {
    size_t length;
    bool fits;
  } cases[] = {{0, true}, {1023, true}, {1024, true}, {5000, true}, {65535, true}, {65536, false}};
  for (const auto& c : cases)
  {
    const std::string value(c.length, 'v');
    m_host.SetSetting("password", value);
    // Longer than the largest value with its NUL, 65537 bytes, so that a write past the expected
    // end still lands in the buffer and is seen. The filler 0xA5 is neither 'v' nor NUL.
    std::vector<unsigned char> buffer(70000, 0xA5);
    EXPECT_EQ(getSetting(block, cb, "password", buffer.data()), c.fits) << c.length;
    // For 1023 characters the check below starts at byte 1024; for a refused value it starts at 0,
    // so the whole buffer must be untouched.
    const size_t written = c.fits ? c.length + 1 : 0;
    if (c.fits)
    {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), value);
    }
    // An ASSERT, so that an overrun stops at its first byte instead of reporting thousands.
    for (size_t i = written; i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], 0xA5) << "length " << c.length << ", byte " << i;
  }
  std::vector<char> buffer(1024, 'x');
  EXPECT_FALSE(getSetting(block, cb, "no such setting", buffer.data()));
  EXPECT_EQ(buffer[0], 'x');
}

TEST_F(CreatedHostTest, ATransferOutsideAnyRequestIsSeen)
{
  Library pvrLib(Folder("host/addons") + kPvrLibrary);
  ASSERT_TRUE(pvrLib.Open());
  auto registerMe = pvrLib.Get<PVR_register_me_fn>("PVR_register_me");
  auto transfer = pvrLib.Get<PVR_transfer_channel_entry_fn>("PVR_transfer_channel_entry");
  void* block = const_cast<AddonCB*>(&m_host.CallbackBlock());
  void* cb = registerMe(block);
  ASSERT_NE(cb, nullptr);
  // Matched beforehand, so the mismatch below can only come from the stray transfer.
  ASSERT_TRUE(m_host.HandlesMatched());

  PVR_CHANNEL channel;
  std::memset(&channel, 0, sizeof(channel));
  // A handle made here, which no request of the host handed out.
  ADDON_HANDLE_STRUCT stale{};
  transfer(block, cb, &stale, &channel);
  EXPECT_FALSE(m_host.HandlesMatched());
  EXPECT_EQ(m_host.StrayTransfers(), 1);
}

TEST(CallbackVariantsTest, EachVariantLacksExactlyItsOneFunction)
{
  const char* const addonFunctions[] = {"XBMC_register_me", "XBMC_unregister_me",
                                        "XBMC_get_setting", "XBMC_queue_notification"};
  const char* const pvrFunctions[] = {"PVR_register_me",
                                      "PVR_unregister_me",
                                      "PVR_transfer_channel_entry",
                                      "PVR_transfer_channel_group",
                                      "PVR_transfer_channel_group_member",
                                      "PVR_transfer_epg_entry"};
  const struct
  {
    std::string folder;
    std::string missingAddon;
    std::string missingPvr;
  } cases[] = {
      {"host/addons", "", ""},
      {"host-missing-function/addon", "XBMC_queue_notification", ""},
      {"host-missing-function/pvr", "", "PVR_transfer_epg_entry"},
  };
  // Each round opens both libraries of one folder, so a function missing from one is also shown
  // not to affect the other.
  for (const auto& c : cases)
  {
    Library addonLib(Folder(c.folder) + kAddonLibrary);
    Library pvrLib(Folder(c.folder) + kPvrLibrary);
    ASSERT_TRUE(addonLib.Open() && pvrLib.Open()) << c.folder;
    // Both sides must agree: a name is absent exactly when it is the case's missing one. "" equals
    // no name, so there every function must be present.
    for (const char* name : addonFunctions)
      EXPECT_EQ(addonLib.Get<void*>(name) == nullptr, name == c.missingAddon) << c.folder << name;
    for (const char* name : pvrFunctions)
      EXPECT_EQ(pvrLib.Get<void*>(name) == nullptr, name == c.missingPvr) << c.folder << name;
  }
  // Here a whole library is absent: the PVR one fails to open, while the add-on one beside it
  // still opens.
  EXPECT_FALSE(Library(Folder("host-missing-library/pvr") + kPvrLibrary).Open());
  EXPECT_TRUE(Library(Folder("host-missing-library/pvr") + kAddonLibrary).Open());
}
} // namespace
