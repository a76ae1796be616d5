// The test host reads an add-on folder as the media center does: the library that addon.xml names
// for this platform, and the defaults of settings.xml, which --setting overrides.
#include <gtest/gtest.h>

#include "addon_folder.h"
#include "fake_service.h"
#include "folder_fixture.h"
#include "proxy_route.h"

namespace package_test
{
namespace
{
// The given attributes land on the xbmc.pvrclient extension, so each test chooses which library_*
// names exist while the rest of the file stays fixed. The metadata extension stands first and
// carries no library, so a reader has to pick the extension by its point and not by its place.
std::string AddonXml(const std::string& extensionAttributes)
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<addon id=\"pvr.example\" version=\"2.3.4\" name=\"Example\">\n"
         "  <requires><import addon=\"xbmc.pvr\" version=\"1.6.0\"/></requires>\n"
         "  <extension point=\"xbmc.addon.metadata\"><summary>s</summary></extension>\n"
         "  <extension point=\"xbmc.pvrclient\" " +
         extensionAttributes + "/>\n</addon>\n";
}

// Settings stand both inside a category and directly under the root, a separator has no id, and
// the password has no default. A reader that looked at one level only would miss login or epgdays.
const char* const kSettingsWithCategories =
    "<settings>\n"
    "  <category label=\"30010\">\n"
    "    <setting id=\"login\" type=\"text\" label=\"30000\" default=\"someone\"/>\n"
    "    <setting type=\"sep\"/>\n"
    "    <setting id=\"password\" type=\"text\" option=\"hidden\" label=\"30001\"/>\n"
    "  </category>\n"
    "  <setting id=\"epgdays\" type=\"number\" label=\"30002\" default=\"3\"/>\n"
    "</settings>\n";

TEST(AddonFolderTest, TheLibraryForThisPlatformAndEverySettingsDefaultInOrder)
{
  TempFolder folder;
  // Two platforms are named, the other one first, so taking whichever library_* attribute comes
  // first would give droid.so and fail.
  WriteFile(folder.Path() + "/addon.xml",
            AddonXml("library_android=\"droid.so\" library_linux=\"linux.so\""));
  WriteFile(folder.Path() + "/resources/settings.xml", kSettingsWithCategories);

  pvrhost::AddonFolder addon;
  std::string error;
  // The folder is passed with a trailing slash, yet libraryPath is expected with a single one, so
  // the reader must not double it when it joins the names.
  ASSERT_TRUE(pvrhost::ReadAddonFolder(folder.Path() + "/", addon, error)) << error;
  EXPECT_EQ(addon.id, "pvr.example");
  EXPECT_EQ(addon.version, "2.3.4");
  EXPECT_EQ(addon.libraryPath, folder.Path() + "/linux.so");
  using Defaults = std::vector<std::pair<std::string, std::string>>;
  // Comparing vectors checks the order as well: the separator adds no entry, the password stays
  // with an empty default, and epgdays follows the two from the category.
  EXPECT_EQ(addon.settingDefaults,
            (Defaults{{"login", "someone"}, {"password", ""}, {"epgdays", "3"}}));
}

// Without a settings.xml the read still succeeds; only a settings.xml that is present but
// malformed is refused, as the last case of the next test shows.
TEST(AddonFolderTest, AFolderWithoutSettingsHasNoDefaults)
{
  TempFolder folder;
  WriteFile(folder.Path() + "/addon.xml", AddonXml("library_linux=\"x.so\""));
  pvrhost::AddonFolder addon;
  std::string error;
  ASSERT_TRUE(pvrhost::ReadAddonFolder(folder.Path(), addon, error)) << error;
  EXPECT_TRUE(addon.settingDefaults.empty());
}

TEST(AddonFolderTest, FoldersTheMediaCenterCouldNotLoadAreRefusedWithTheReason)
{
  struct Case
  {
    const char* what;
    std::string addonXml; // empty: no addon.xml at all
    // Empty: no settings.xml is written, which is no error in itself.
    std::string settingsXml;
    const char* reason; // a part of the message
  };
  const Case cases[] = {
      {"no addon.xml", "", "", "addon.xml: no such file"},
      {"addon.xml cut short", "<addon id=\"x\"><extension", "", "not well-formed"},
      {"another root", "<plugin/>", "", "not <addon>"},
      {"not a PVR client", "<addon><extension point=\"xbmc.python.script\"/></addon>", "",
       "no xbmc.pvrclient"},
      {"no library for this platform", AddonXml("library_osx=\"x.dylib\""), "",
       pvrhost::LibraryAttribute()},
      {"settings.xml cut short", AddonXml("library_linux=\"x.so\""), "<settings><setting",
       "settings.xml: not well-formed"},
  };
  for (const Case& c : cases)
  {
    // A new folder for each case keeps the files of an earlier case from deciding the result.
    TempFolder folder;
    // Skipping the write, instead of writing an empty file, is what leads to "no such file" and
    // not to a parse error.
    if (!c.addonXml.empty())
      WriteFile(folder.Path() + "/addon.xml", c.addonXml);
    if (!c.settingsXml.empty())
      WriteFile(folder.Path() + "/resources/settings.xml", c.settingsXml);
    pvrhost::AddonFolder addon;
    std::string error;
    EXPECT_FALSE(pvrhost::ReadAddonFolder(folder.Path(), addon, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    // The reason has to fit on one line, whatever the parser reported.
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
  }
}

// The shipped library in a folder whose settings.xml holds the demo account as its defaults.
TEST(AddonFolderTest, PvrHostTakesTheFoldersDefaultsAndSettingsGivenReplaceThem)
{
  tavro_fake::FakeService service;
  service.Start();
  test_support::RouteRequestsTo(service.ProxyUrl());
  TempFolder folder;
  WriteFile(folder.Path() + "/addon.xml", AddonXml("library_linux=\"pvr.tavrotv.so\""));
  WriteFile(folder.Path() + "/resources/settings.xml",
            "<settings><setting id=\"login\" type=\"text\" default=\"demo\"/>"
            "<setting id=\"password\" type=\"text\" option=\"hidden\" default=\"demo\"/>"
            "</settings>");
  // cp into the folder keeps the file's own name, so the built library must be called
  // pvr.tavrotv.so, as the addon.xml above names it.
  ASSERT_EQ(Shell("cp '" + std::string(TAVRO_ADDON_PATH) + "' '" + folder.Path() + "/'"), 0);

  struct Case
  {
    std::vector<std::string> settings;
    int created; // ADDON_Create's status: 6 when the service refuses the sign-in
  };
  // Each --setting replaces one default and leaves the other: password=wrong signs in as demo with
  // the wrong password, login=nobody as nobody with the password demo.
  const Case cases[] = {
      {{}, 0},
      {{"--setting", "password=wrong"}, 6},
      {{"--setting", "login=nobody"}, 6},
  };
  for (const Case& c : cases)
  {
    std::vector<std::string> args = {"--addon", folder.Path()};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    // The steps come last. The second case thus runs --addon, the folder, --setting,
    // password=wrong, create, destroy, with --json put in front by RunPvrHost.
    args.insert(args.end(), {"create", "destroy"});
    const PvrHostRun run = RunPvrHost(args);
    // A refused sign-in still runs the steps after it, and exits as a session would.
    ASSERT_EQ(run.status, c.created == 0 ? 0 : 4) << run.err;
    ASSERT_EQ(run.steps.size(), 2u) << run.err;
    EXPECT_EQ(run.steps[0]["result"].asInt(), c.created) << ::testing::PrintToString(c.settings);
  }
  unsetenv("http_proxy");
}
} // namespace
} // namespace package_test
