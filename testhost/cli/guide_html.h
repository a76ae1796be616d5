// The guide as one self-contained HTML page, laid out like a printed TV guide.
#pragma once

#include <string>

#include "session_data.h"

namespace pvrhost_cli
{
// Channels down, time across from the guide's start to its end; each programme a box with its
// title and times (and its Unix times in data-start and data-end), and a line at now. The page
// needs no network and holds no script.
std::string GuideHtml(const SessionData& data);

// Text for an HTML element or attribute: valid UTF-8 with & < > " ' escaped.
std::string HtmlText(const std::string& bytes);
} // namespace pvrhost_cli
