// The names that the service's web API gives its parts: every place that builds, bounds, serves
// or records a call spells them through these.
#pragma once

#include <string_view>

namespace tavro::api
{
// The path of every call's address, before the function's name.
constexpr std::string_view kBasePath = "/v2.0/json/";

// The API's functions.
constexpr char kLogin[] = "login";
constexpr char kLogout[] = "logout";
constexpr char kChannelList[] = "channel_list";
constexpr char kEpg[] = "epg";
constexpr char kGetUrl[] = "get_url";
} // namespace tavro::api
