// The answer readers from the answer's text, for tests and fuzzers: parsed as the add-on parses
// an answer, then read. The add-on itself reads only answers that it has parsed.
#pragma once

#include <optional>
#include <string>

#include "tavro_answers.h"

namespace tavro
{
// Each reads an answer that does not parse as the add-on reads a failed call: no cookie, no
// expiry, no channels, no programmes, no address.
std::optional<SessionCookie> ReadLoginAnswer(const std::string& answer);
bool IsSessionExpiredAnswer(const std::string& answer);
ChannelList ReadChannelList(const std::string& answer);
EpgEntryList ReadEpgDay(const std::string& answer);
std::string ReadStreamUrl(const std::string& answer);
} // namespace tavro
