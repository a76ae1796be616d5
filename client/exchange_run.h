// Several exchanges at once on one multi handle, on the calling thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <curl/curl.h>

#include "http_exchange.h"

namespace tavro
{
// Runs the exchanges on the multi handle, at most `atOnce` in flight, in their order, and calls
// `ended` with each one's index as it ends, on this thread. The stop flag, when there is one,
// cuts those in flight and starts no other within a tenth of a second of being set: each then
// ends Stopped. With no handle every exchange ends Unreachable, and with `atOnce` 0 Stopped.
void RunExchanges(CURLM* multi, std::vector<std::unique_ptr<HttpExchange>>& exchanges,
                  std::size_t atOnce, const std::atomic<bool>* stop,
                  const std::function<void(std::size_t)>& ended);
} // namespace tavro
