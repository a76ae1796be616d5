// A request target's parts as the service reads them: its path and query, the query's pairs.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavro_recording
{
// The path and query of a target; a proxy request's absolute form names the scheme and host in
// front of them, which the service ignores.
std::string OriginPart(const std::string& target);
// %XX escapes decoded. '+' stays a plus sign: the add-on encodes its own, so a bare one is the
// add-on's mistake and must not turn into a space that could hide it.
std::string PercentDecode(const std::string& text);
// The query's NAME=VALUE pairs in their order, decoded; empty pairs are skipped.
std::vector<std::pair<std::string, std::string>> QueryParams(const std::string& query);
} // namespace tavro_recording
