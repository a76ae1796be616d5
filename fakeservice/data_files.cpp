// The command's --catalogue and --guide files, checked before the fake starts.
#include "data_files.h"

#include "fake_data.h"

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tavro_fake
{
namespace
{
bool ReadText(const std::string& path, std::string& text)
{
  std::error_code code;
  if (std::filesystem::is_directory(path, code))
    return false;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  text = content.str();
  return static_cast<bool>(file);
}

// The reason that a file's text is not a JSON object, or empty when it is one.
std::string NotAnObject(const std::string& text, Json::Value& root)
{
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  std::istringstream in(text);
  std::string errors;
  if (!Json::parseFromStream(builder, in, &root, &errors))
  {
    // jsoncpp writes "* Line 1, Column 1\n  Syntax error: ...\n" for each error; the first
    // one, on one line.
    for (std::size_t at; (at = errors.find("\n  ")) != std::string::npos;)
      errors.replace(at, 3, ": ");
    const std::size_t from = errors.rfind("* ", 0) == 0 ? 2 : 0;
    return "not JSON (" + errors.substr(from, errors.find('\n') - from) + ")";
  }
  return root.isObject() ? "" : "not a JSON object";
}

// The reason that member `name` of `root` is not an array of objects, or empty when it is one.
std::string NotAnArrayOfObjects(const Json::Value& root, const char* name)
{
  const Json::Value& list = root[name];
  if (!list.isArray())
    return std::string("no array \"") + name + "\"";
  for (Json::ArrayIndex i = 0; i < list.size(); ++i)
    if (!list[i].isObject())
      return std::string(name) + "[" + std::to_string(i) + "] is not an object";
  return "";
}

std::string CatalogueFault(const std::string& text)
{
  Json::Value root;
  std::string fault = NotAnObject(text, root);
  if (fault.empty())
    fault = NotAnArrayOfObjects(root, "groups");
  for (Json::ArrayIndex i = 0; fault.empty() && i < root["groups"].size(); ++i)
    if (!root["groups"][i]["channels"].isArray())
      fault = "groups[" + std::to_string(i) + "] has no array \"channels\"";
  return fault;
}

// Whether a .json file of the guide folder is meant as a guide day: its name starts with a
// channel id and an underscore. Other files, a catalogue among them, may share the folder.
bool IsGuideDayName(const std::string& stem)
{
  const std::size_t underscore = stem.find('_');
  return underscore != 0 && underscore != std::string::npos &&
         stem.find_first_not_of("0123456789") == underscore;
}

// The fault of a guide day's file, or empty when it is one.
std::string GuideDayFault(const std::filesystem::path& file)
{
  const std::string stem = file.stem().string();
  std::int64_t midnight = 0;
  if (!ParseDayParam(stem.substr(stem.find('_') + 1), midnight))
    return "its name is not CID_DDMMYY.json";
  std::string text;
  if (!ReadText(file.string(), text))
    return "cannot be read";
  Json::Value root;
  std::string fault = NotAnObject(text, root);
  return fault.empty() ? NotAnArrayOfObjects(root, "epg") : fault;
}
} // namespace

bool ReadCatalogueFile(const std::string& path, std::string& json, std::string& error)
{
  std::error_code code;
  std::string fault;
  if (!std::filesystem::exists(path, code))
    fault = "no such file";
  else if (!ReadText(path, json))
    fault = "cannot be read";
  else
    fault = CatalogueFault(json);
  if (!fault.empty())
    error = "--catalogue " + path + ": " + fault;
  return fault.empty();
}

bool CheckGuideFolder(const std::string& dir, std::string& error)
{
  std::error_code code;
  if (!std::filesystem::is_directory(dir, code))
  {
    error = "--guide " + dir +
            (std::filesystem::exists(dir, code) ? ": not a folder" : ": no such folder");
    return false;
  }
  int days = 0;
  std::filesystem::directory_iterator it(dir, code);
  for (; !code && it != std::filesystem::directory_iterator(); it.increment(code))
  {
    if (it->path().extension() != ".json" || !IsGuideDayName(it->path().stem().string()))
      continue;
    if (const std::string fault = GuideDayFault(it->path()); !fault.empty())
    {
      error = "--guide " + it->path().string() + ": " + fault;
      return false;
    }
    ++days;
  }
  if (code)
    error = "--guide " + dir + ": " + code.message();
  else if (days == 0)
    error = "--guide " + dir + ": no guide day in it (CID_DDMMYY.json)";
  return error.empty();
}
} // namespace tavro_fake
