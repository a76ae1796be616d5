// A recording's folder: one file per exchange, their names in the exchanges' order.
#pragma once

#include <string>
#include <vector>

#include "exchange.h"

namespace tavro_recording
{
// Creates the folder (and its parents), the folder of mode 0700 whatever the umask, and writes
// and removes a probe file in it; false with the reason when it cannot be written, already holds
// a recording, or is there already and open to other users (it is left as it is). The
// exchanges' files are made 0600.
bool PrepareRecordingDir(const std::string& dir, std::string& error);
bool WriteExchange(const std::string& dir, const Exchange& exchange, std::string& error);
// Every exchange file of the folder, in the order of their names.
bool ReadRecording(const std::string& dir, std::vector<Exchange>& exchanges, std::string& error);
} // namespace tavro_recording
