// The texts of one request: the API call's address with its encoded query, and the Cookie
// header. Pure functions, without HTTP.
#pragma once

#include <string>

#include "tavro_types.h"

namespace tavro
{
// The address of one API call: the base address, the function and the encoded query.
std::string BuildApiUrl(const std::string& name, const ParamList& params);
// The value of the Cookie header: name=value entries joined by "; ".
std::string BuildCookieText(const ParamList& cookies);
// Percent-encodes every byte but letters, digits and "-._~".
std::string EncodeQueryText(const std::string& text);
// The host that the API's base address names, as a front end tells it to its media center.
std::string ApiHost();
} // namespace tavro
