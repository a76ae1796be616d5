// The command's --catalogue and --guide files, checked before the fake starts, so that a typo
// in a name or a broken file is told at once rather than served as an empty subscription.
#pragma once

#include <string>

namespace tavro_fake
{
// The catalogue file's text when it holds a channel_list answer: a JSON object whose "groups" is
// an array of objects, each with an array "channels"; else false, with the file and its fault in
// error.
bool ReadCatalogueFile(const std::string& path, std::string& json, std::string& error);
// True when the folder holds at least one guide day and every file named CID_... .json in it is
// one: named CID_DDMMYY.json, a JSON object whose "epg" is an array of objects.
bool CheckGuideFolder(const std::string& dir, std::string& error);
} // namespace tavro_fake
