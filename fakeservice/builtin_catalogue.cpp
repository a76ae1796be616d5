// The built-in channel catalogue: twelve groups of TV and radio channels, and its JSON form.
#include "fake_data.h"

#include <json/json.h>

namespace tavro_fake
{
namespace
{

struct GroupSource
{
  const char* name;
  std::vector<const char*> channels;
  std::size_t firstRadio;      // channels from this position on are radio; npos: none
  std::vector<int> alsoListed; // ids of other groups' channels listed here too
};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Groups are in the order the answer lists them: not sorted, and "Music" apart from "music".
const std::vector<GroupSource>& Sources()
{
  static const std::vector<GroupSource> sources = {
      {"Sport",
       {"Sport 1", "Sport 2", "Sport 3", "Sport 4", "Sport 5", "Sport 6", "Sport 7", "Sport 8",
        "Sport 9", "Sport 10", "Sport 11", "Sport 12", "Sport 13", "Eurosport", "Fußball TV",
        "Motorsport Ñ"},
       kNone,
       {}},
      {"Новости",
       {"Первый канал", "Россия 1", "Россия 24", "НТВ", "Пятый канал", "РЕН ТВ", "Звезда", "Мир",
        "ТВ Центр", "Москва 24", "Euronews Русский", "RT Новости", "Культура"},
       kNone,
       {}},
      {"Music",
       {"Music Box", "MTV Hits", "VH1 Classic", "Muzyka Polska", "Mezzo Live", "Clubbing TV",
        "Trace Urban", "Deluxe Music", "Jukebox", "Ritmo Latino", "Radio Swing", "Jazz Radio"},
       10,
       {}},
      {"Cinéma",
       {"Ciné+ Premier", "Ciné+ Frisson", "Ciné+ Émotion", "Ciné+ Famiz", "Ciné+ Club",
        "Ciné+ Classic", "Cinéma Español", "Película Clásica", "Kino Über", "Filmový Klub",
        "Čt Art", "Kinoteka Łódź"},
       kNone,
       {}},
      {"Ελληνικά",
       {"ΕΡΤ 1", "ΕΡΤ 2", "ΕΡΤ 3", "Σκάι", "Άλφα", "Αντέννα", "Στάρ", "Όπεν", "Μακεδονία TV",
        "Βουλή", "Κρήτη TV"},
       kNone,
       {}},
      {"中文频道",
       {"中央电视台 1", "中央电视台 4", "中央电视台 13", "凤凰卫视", "湖南卫视", "东方卫视",
        "浙江卫视", "日本テレビ", "NHK ワールド", "한국 KBS", "아리랑 TV"},
       kNone,
       {}},
      {"العربية",
       {"الجزيرة", "العربية", "الجزيرة الوثائقية", "سكاي نيوز عربية", "روتانا سينما", "إم بي سي 1",
        "إم بي سي 2", "دبي", "أبوظبي", "الشارقة", "قطر"},
       kNone,
       {}},
      {"Radio",
       {"Radio 1", "Radio 2", "Radio 3", "Radio 4", "Radio 5", "Radio 6", "Radio Été",
        "Radio Nostalgie", "Радио Маяк", "Ράδιο Αθήνα", "إذاعة القرآن", "ラジオ日本"},
       0,
       {}},
      {"music",
       {"music 24", "music hits", "music café", "music années 80", "music rock", "music chill",
        "music français", "music ретро"},
       5,
       {}},
      {"Kids",
       {"Kinderkanal", "Niños TV", "Disney Junior", "Nickelodeon", "Cartoon Network", "Boomerang",
        "Gulli", "Tiji", "Карусель", "Baby TV", "Duck TV", "Piwi+", "Télétoon+"},
       kNone,
       {}},
      {"Documentary",
       {"Découverte", "National Geographic", "Nat Geo Wild", "Discovery Science", "Animal Planet",
        "Histoire TV", "Ushuaïa TV", "Planète+", "Viasat History", "Da Vinci", "Терра",
        "Ντοκιμαντέρ", "Naturaleza Viva"},
       kNone,
       {}},
      {"HD",
       {"Sport HD", "Kino HD", "Nature HD 4K", "Travel HD", "Arte HD", "Mezzo HD", "Fashion HD",
        "Luxe HD", "Eurosport HD", "Fight HD", "Auto HD", "Opéra HD"},
       kNone,
       {101, 401, 201, 1102}},
  };
  return sources;
}

std::string IconPath(int id)
{
  if (id == kEmptyIconChannel)
    return "";
  return "/img/ico/" + std::to_string(id) + ".gif";
}

const Channel* FindIn(const std::vector<Group>& groups, int id)
{
  for (const Group& group : groups)
    for (const Channel& channel : group.channels)
      if (channel.id == id)
        return &channel;
  return nullptr;
}

std::vector<Group> Build()
{
  std::vector<Group> groups;
  int groupNumber = 0;
  for (const GroupSource& source : Sources())
  {
    ++groupNumber;
    Group group{source.name, {}};
    for (std::size_t i = 0; i < source.channels.size(); ++i)
    {
      const int id = groupNumber * 100 + static_cast<int>(i) + 1;
      group.channels.push_back({id, source.channels[i], IconPath(id), i < source.firstRadio});
    }
    groups.push_back(group);
  }
  // Channels listed twice go in after all groups are built, so they can come from any group;
  // they are spread among the group's own channels rather than appended in a block.
  for (std::size_t g = 0; g < groups.size(); ++g)
  {
    std::size_t at = 1;
    for (int id : Sources()[g].alsoListed)
    {
      const Channel copy = *FindIn(groups, id);
      auto& channels = groups[g].channels;
      channels.insert(channels.begin() + static_cast<long>(std::min(at, channels.size())), copy);
      at += 3;
    }
  }
  return groups;
}

} // namespace

const std::vector<Group>& BuiltInCatalogue()
{
  static const std::vector<Group> catalogue = Build();
  return catalogue;
}

std::string CatalogueJson(const std::vector<Group>& groups)
{
  Json::Value root(Json::objectValue);
  Json::Value& list = root["groups"] = Json::Value(Json::arrayValue);
  for (const Group& group : groups)
  {
    Json::Value item(Json::objectValue);
    item["id"] = std::to_string(&group - groups.data() + 1);
    item["name"] = group.name;
    Json::Value& channels = item["channels"] = Json::Value(Json::arrayValue);
    for (const Channel& channel : group.channels)
    {
      Json::Value c(Json::objectValue);
      c["id"] = std::to_string(channel.id);
      c["name"] = channel.name;
      c["icon"] = channel.icon;
      c["is_video"] = channel.isVideo ? 1 : 0;
      channels.append(c);
    }
    list.append(item);
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, root);
}

std::string BuiltInCatalogueJson()
{
  return CatalogueJson(BuiltInCatalogue());
}

} // namespace tavro_fake
