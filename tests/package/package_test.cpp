// The zip as a user installs it: one pvr.tavrotv/ folder whose addon.xml, settings and labels the
// media center can read, and whose library the test host loads and signs in with.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "addon_folder.h"
#include "fake_service.h"
#include "folder_fixture.h"
#include "proxy_route.h"

namespace package_test
{
namespace
{
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// A null element and a missing attribute both give an empty string, so callers can compare without
// null checks, but cannot tell a missing attribute from an empty one.
std::string Attribute(const XMLElement* element, const char* name)
{
  const char* value = element != nullptr ? element->Attribute(name) : nullptr;
  return value != nullptr ? value : "";
}

// Returns the first extension with that point, or null, which callers assert on before they use
// it. The addon element itself must not be null.
const XMLElement* Extension(const XMLElement* addon, const std::string& point)
{
  for (const XMLElement* e = addon->FirstChildElement("extension"); e != nullptr;
       e = e->NextSiblingElement("extension"))
    if (Attribute(e, "point") == point)
      return e;
  return nullptr;
}

// The zip is unpacked once for the whole suite, as the media center unpacks it.
class PackageTest : public ::testing::Test
{
protected:
  // The tests share this one folder, so they must only read it; a test that needs to write takes a
  // TempFolder of its own. The exit status is kept here and asserted in SetUp, so a failed unzip
  // fails each test with the reason.
  static void SetUpTestSuite()
  {
    s_unpacked = new TempFolder("tavro-package");
    s_unzipStatus =
        Shell("unzip -q '" + std::string(TAVRO_PACKAGE_ZIP) + "' -d '" + s_unpacked->Path() + "'");
  }
  static void TearDownTestSuite()
  {
    delete s_unpacked;
    s_unpacked = nullptr;
  }
  // A fatal failure in SetUp keeps the test's body from running on a folder that was not filled.
  void SetUp() override { ASSERT_EQ(s_unzipStatus, 0) << "cannot unpack " << TAVRO_PACKAGE_ZIP; }

  static std::string Root() { return s_unpacked->Path(); }
  static std::string Addon() { return Root() + "/pvr.tavrotv"; }
  // ASSERT needs a void function, hence the document as an out parameter. It also returns from
  // Load alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE; otherwise they would go on to
  // use the root of a document that did not load.
  static void Load(XMLDocument& document, const std::string& file)
  {
    const std::string path = Addon() + "/" + file;
    ASSERT_EQ(document.LoadFile(path.c_str()), tinyxml2::XML_SUCCESS)
        << file << ": " << document.ErrorStr();
  }

  static TempFolder* s_unpacked;
  static int s_unzipStatus;
};
TempFolder* PackageTest::s_unpacked = nullptr;
// Stays nonzero until an unzip has succeeded, so SetUp cannot pass by default.
int PackageTest::s_unzipStatus = -1;

TEST_F(PackageTest, TheZipHoldsOneAddonFolderWithEveryFileOfTheAddon)
{
  TempFolder scratch;
  // The names are read from the zip itself, one per line, because an entry beside pvr.tavrotv/
  // would not show up in a look at the unpacked add-on folder. The list goes to a scratch folder
  // to leave the shared one untouched.
  ASSERT_EQ(
      Shell("unzip -Z1 '" + std::string(TAVRO_PACKAGE_ZIP) + "' >'" + scratch.Path() + "/list'"),
      0);
  std::istringstream listing(ReadFile(scratch.Path() + "/list"));
  std::set<std::string> entries;
  for (std::string entry; std::getline(listing, entry);)
  {
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(entry.rfind("pvr.tavrotv/", 0), 0u) << entry << " lies outside pvr.tavrotv/";
    entries.insert(entry);
  }
  for (const char* file :
       {"addon.xml", "pvr.tavrotv.so", "resources/settings.xml",
        "resources/language/English/strings.po", "icon.png", "changelog.txt", "LICENSE.txt"})
    EXPECT_EQ(entries.count(std::string("pvr.tavrotv/") + file), 1u) << file << " is missing";
}

TEST_F(PackageTest, AddonXmlNamesThePvrClientItsVersionAndOnlyTheLibraryItShips)
{
  XMLDocument document;
  ASSERT_NO_FATAL_FAILURE(Load(document, "addon.xml"));
  const XMLElement* addon = document.RootElement();
  ASSERT_STREQ(addon->Name(), "addon");
  EXPECT_EQ(Attribute(addon, "id"), "pvr.tavrotv");
  EXPECT_EQ(Attribute(addon, "name"), "Tavro TV PVR Client");
  EXPECT_EQ(Attribute(addon, "version"), TAVRO_VERSION);
  EXPECT_NE(Attribute(addon, "provider-name"), "");

  bool importsPvrApi = false;
  const XMLElement* imports = addon->FirstChildElement("requires");
  ASSERT_NE(imports, nullptr);
  // All imports are looked at, so xbmc.pvr may stand anywhere among them, but the name and the
  // version must match on the same element.
  for (const XMLElement* e = imports->FirstChildElement("import"); e != nullptr;
       e = e->NextSiblingElement("import"))
    importsPvrApi |= Attribute(e, "addon") == "xbmc.pvr" && Attribute(e, "version") == "1.6.0";
  EXPECT_TRUE(importsPvrApi) << "no import of xbmc.pvr 1.6.0";

  const XMLElement* client = Extension(addon, "xbmc.pvrclient");
  ASSERT_NE(client, nullptr);
  // Android loads only an unversioned .so; Linux loads the same file.
  EXPECT_EQ(Attribute(client, "library_android"), "pvr.tavrotv.so");
  EXPECT_EQ(Attribute(client, "library_linux"), "pvr.tavrotv.so");
  // No library is named that the package does not hold, for whatever platform.
  for (const tinyxml2::XMLAttribute* a = client->FirstAttribute(); a != nullptr; a = a->Next())
  {
    const bool isLibrary = std::string(a->Name()).rfind("library_", 0) == 0;
    // Attributes such as point pass by the first half. For a library_ attribute the value is taken
    // relative to the add-on folder, and opening it proves that the file exists.
    EXPECT_TRUE(!isLibrary || std::ifstream(Addon() + "/" + a->Value()).good())
        << a->Name() << "=\"" << a->Value() << "\" names no file of the package";
  }

  const XMLElement* metadata = Extension(addon, "xbmc.addon.metadata");
  ASSERT_NE(metadata, nullptr);
  // A Linux zip is for Linux alone: an Android box must not take its x86-64 library.
  const XMLElement* platform = metadata->FirstChildElement("platform");
  ASSERT_NE(platform, nullptr);
  EXPECT_STREQ(platform->GetText(), "linux");
  for (const char* field : {"summary", "description"})
  {
    // The order of the checks matters: the element may be absent, and GetText gives null for an
    // element without text.
    const XMLElement* e = metadata->FirstChildElement(field);
    EXPECT_TRUE(e != nullptr && e->GetText() != nullptr && *e->GetText() != '\0') << field;
  }
}

TEST_F(PackageTest, TheSettingsAreLoginAndAHiddenPasswordWithLabelsInTheLanguageFile)
{
  XMLDocument document;
  ASSERT_NO_FATAL_FAILURE(Load(document, "resources/settings.xml"));
  ASSERT_STREQ(document.RootElement()->Name(), "settings");
  const std::string strings = ReadFile(Addon() + "/resources/language/English/strings.po");
  // The elements belong to the document, which must outlive this map. Only direct children of the
  // root are collected, so a setting moved into a category would fail the counts below.
  std::map<std::string, const XMLElement*> settings;
  for (const XMLElement* e = document.RootElement()->FirstChildElement("setting"); e != nullptr;
       e = e->NextSiblingElement("setting"))
    settings[Attribute(e, "id")] = e;
  ASSERT_EQ(settings.count("login"), 1u);
  ASSERT_EQ(settings.count("password"), 1u);
  EXPECT_EQ(Attribute(settings["login"], "option"), "");
  EXPECT_EQ(Attribute(settings["password"], "option"), "hidden");

  std::set<std::string> labels;
  for (const auto& [id, setting] : settings)
  {
    EXPECT_EQ(Attribute(setting, "type"), "text") << id;
    // No account ships with the add-on: the user enters it.
    EXPECT_EQ(Attribute(setting, "default"), "") << id;
    const std::string label = Attribute(setting, "label");
    // An empty label ends the test here, since std::stoi below would throw on it.
    ASSERT_FALSE(label.empty()) << id;
    // insert reports false when an earlier setting already uses the label.
    EXPECT_TRUE(labels.insert(label).second) << id << " shares the label " << label;
    EXPECT_EQ(label.find_first_not_of("0123456789"), std::string::npos) << id << ": " << label;
    EXPECT_GE(std::stoi(label), 30000) << id;
    // A label is a message of the language file, under its own context.
    const size_t at = strings.find("msgctxt \"#" + label + "\"\nmsgid \"");
    ASSERT_NE(at, std::string::npos) << id << ": no message #" << label;
    // The searched text is 7 characters long, so this is the index of the message's first
    // character; a quote there closes an empty message.
    const size_t text = strings.find("msgid \"", at) + 7;
    EXPECT_NE(strings[text], '"') << id << ": the message #" << label << " is empty";
  }
}

TEST_F(PackageTest, TheIconIsA256PixelSquarePng)
{
  const std::string png = ReadFile(Addon() + "/icon.png");
  // The bytes read below are 8 of signature, 4 of chunk length, 4 of chunk type, 4 of width and 4
  // of height, 24 in all. On a shorter file substr could throw.
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // Width and height, big-endian, right after the header chunk's type.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\1\0\0\0\1\0", 8));
}

TEST_F(PackageTest, TheTestHostLoadsTheUnpackedFolderAndSignsInWithTheAccountGiven)
{
  tavro_fake::FakeService service;
  service.Start();
  test_support::RouteRequestsTo(service.ProxyUrl());

  const PvrHostRun run = RunPvrHost({"--addon", Addon(), "--setting", "login=demo", "--setting",
                                     "password=demo", "create", "channels-amount", "destroy"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.steps.size(), 3u) << run.err;
  EXPECT_EQ(run.steps[0]["result"].asInt(), 0);
  EXPECT_GT(run.steps[1]["result"].asInt(), 0);
  // pvr-host has ended by now, so the counts are final: the three steps together took one sign-in,
  // one fetch of the channel list and one sign-out.
  EXPECT_EQ(service.Count("login"), 1);
  EXPECT_EQ(service.Count("channel_list"), 1);
  EXPECT_EQ(service.Count("logout"), 1);
  // The environment belongs to the whole process, so the route is taken back before the fake
  // service goes.
  unsetenv("http_proxy");
}
} // namespace
} // namespace package_test
