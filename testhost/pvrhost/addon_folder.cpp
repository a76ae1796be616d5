// Reading an unpacked add-on folder: its addon.xml and the defaults of its settings.xml.
#include "addon_folder.h"

#include <fstream>
#include <sys/stat.h>
#include <tinyxml2.h>

namespace pvrhost
{
namespace
{
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// A missing attribute and an empty one look the same to callers. ReadSettingsValues asks the
// element directly where the difference matters.
std::string Attribute(const XMLElement* element, const char* name)
{
  const char* value = element->Attribute(name);
  return value != nullptr ? value : "";
}

// stat follows symbolic links, so a link to a folder counts as one. A path that cannot be examined
// counts as none.
bool IsFolder(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Goes by the first four bytes and not by the file's name. A file shorter than that fails the read
// and is no zip.
bool IsZip(const std::string& path)
{
  char magic[4] = {};
  std::ifstream file(path, std::ios::binary);
  return file.read(magic, sizeof(magic)) && std::string(magic, 4) == std::string("PK\x03\x04", 4);
}

// The document owns the elements it parsed, so pointers into it end with it. The readers therefore
// copy what they need into strings.
bool Parse(XMLDocument& document, const std::string& path, std::string& error)
{
  const tinyxml2::XMLError result = document.LoadFile(path.c_str());
  if (result == tinyxml2::XML_SUCCESS)
    return true;
  if (result == tinyxml2::XML_ERROR_FILE_NOT_FOUND)
    error = "cannot read " + path + ": no such file";
  else
    error = path + ": not well-formed XML (" + document.ErrorStr() + ")";
  return false;
}

// The first extension with the matching point wins, and others before it are passed over.
const XMLElement* PvrClientExtension(const XMLElement* addon)
{
  for (const XMLElement* e = addon->FirstChildElement("extension"); e != nullptr;
       e = e->NextSiblingElement("extension"))
    if (Attribute(e, "point") == "xbmc.pvrclient")
      return e;
  return nullptr;
}

// Fills addon as it goes, so after a failure it may already hold the id, version and name.
bool ReadAddonXml(const std::string& folder, AddonFolder& addon, std::string& error)
{
  const std::string path = folder + "/addon.xml";
  XMLDocument document;
  if (!Parse(document, path, error))
    return false;
  const XMLElement* root = document.RootElement();
  if (root == nullptr || std::string(root->Name()) != "addon")
  {
    error = path + ": the root element is not <addon>";
    return false;
  }
  addon.id = Attribute(root, "id");
  addon.version = Attribute(root, "version");
  addon.name = Attribute(root, "name");
  const XMLElement* extension = PvrClientExtension(root);
  if (extension == nullptr)
  {
    error = path + ": no xbmc.pvrclient extension";
    return false;
  }
  // The library is named relative to the folder. An add-on that lacks the attribute for this
  // platform is refused here, before anything is loaded.
  const std::string library = Attribute(extension, LibraryAttribute());
  if (library.empty())
  {
    error = path + ": the xbmc.pvrclient extension has no " + LibraryAttribute();
    return false;
  }
  addon.libraryPath = folder + "/" + library;
  return true;
}

// Settings may stand directly under <settings> or inside its <category> elements; separators
// and other entries without an id hold no value.
void CollectSettings(const XMLElement* parent, AddonFolder& addon)
{
  // The recursion enters a category where it stands, which keeps the settings in document order at
  // whatever depth they are nested.
  for (const XMLElement* e = parent->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
  {
    const std::string kind = e->Name();
    if (kind == "category")
      CollectSettings(e, addon);
    else if (kind == "setting" && !Attribute(e, "id").empty())
      addon.settingDefaults.emplace_back(Attribute(e, "id"), Attribute(e, "default"));
  }
}

bool ReadSettingsXml(const std::string& folder, AddonFolder& addon, std::string& error)
{
  const std::string path = folder + "/resources/settings.xml";
  struct stat info;
  // Asked first because Parse reports a missing file as an error, while an add-on without settings
  // is valid and leaves the defaults empty.
  if (stat(path.c_str(), &info) != 0)
    return true;
  XMLDocument document;
  if (!Parse(document, path, error))
    return false;
  const XMLElement* root = document.RootElement();
  if (root == nullptr || std::string(root->Name()) != "settings")
  {
    error = path + ": the root element is not <settings>";
    return false;
  }
  CollectSettings(root, addon);
  return true;
}
} // namespace

// Appends to values without clearing it, and entries read before a failure stay there. A caller
// should use the list only when the result is true.
bool ReadSettingsValues(const std::string& path,
                        std::vector<std::pair<std::string, std::string>>& values,
                        std::string& error)
{
  XMLDocument document;
  // The message names the line only: TinyXML's own text may quote what surrounds the fault,
  // a password among it.
  if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
  {
    error = path + ":" + std::to_string(document.ErrorLineNum()) + ": not well-formed XML";
    return false;
  }
  const XMLElement* root = document.RootElement();
  if (root == nullptr || std::string(root->Name()) != "settings")
  {
    error = path + ": the root element is not <settings>";
    return false;
  }
  // Takes the direct children of the root only. Unlike CollectSettings, it does not descend into
  // categories.
  for (const XMLElement* e = root->FirstChildElement("setting"); e != nullptr;
       e = e->NextSiblingElement("setting"))
  {
    const std::string id = Attribute(e, "id");
    if (id.empty())
    {
      error = path + ":" + std::to_string(e->GetLineNum()) + ": a <setting> without an id";
      return false;
    }
    // The older form keeps the value in an attribute, the newer one as the element's text.
    const char* text = e->GetText();
    // The attribute wins whenever it is present, even if empty. Otherwise the text is used, and an
    // element with neither gives an empty value, since GetText returns null for it.
    values.emplace_back(id, e->Attribute("value") != nullptr ? Attribute(e, "value")
                            : text != nullptr                ? std::string(text)
                                                             : std::string());
  }
  return true;
}

// Chosen when compiling. ReadAddonXml uses it both to look up the library and to name the missing
// attribute in its message.
const char* LibraryAttribute()
{
#if defined(__ANDROID__)
  return "library_android";
#else
  return "library_linux";
#endif
}

bool ReadAddonFolder(const std::string& folder, AddonFolder& addon, std::string& error)
{
  // Avoids doubled slashes in the joined paths: "addon//" becomes "addon". The size test keeps the
  // root folder "/" from becoming empty.
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/')
    base.pop_back();
  // CollectSettings appends, so without this reset a reused AddonFolder would keep the defaults of
  // the folder read before.
  addon = AddonFolder();
  return ReadAddonXml(base, addon, error) && ReadSettingsXml(base, addon, error);
}

// Sorts the path into missing, zip, plain file or folder, in that order. Messages about a missing
// path or a zip show the path as given, without the added "./".
bool LoadAddon(Host& host, const std::string& given, std::string& error)
{
  // dlopen searches the library path for a name without a slash, never the current folder.
  const std::string path = given.find('/') == std::string::npos ? "./" + given : given;
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
  {
    error = "no add-on at " + given + ": there is no such file or folder";
    return false;
  }
  // Tested before the host tries to load the file, so that the user learns what to do with a zip
  // instead of getting a loader error.
  if (IsZip(path))
  {
    error = given + " is the add-on's zip, which the media center unpacks on installing it: " +
            "unzip it and give --addon the folder that it holds";
    return false;
  }
  // A library given directly has no folder to read, so no defaults are set for it.
  if (!IsFolder(path))
    return host.Load(path, error);
  AddonFolder addon;
  if (!ReadAddonFolder(path, addon, error) || !host.Load(addon.libraryPath, error))
    return false;
  // Reached only once the library has loaded, so a failure above hands the host no settings.
  for (const auto& [name, value] : addon.settingDefaults)
    host.SetSetting(name, value);
  return true;
}
} // namespace pvrhost
