// Cutting short, from another thread, the exchanges that one thread makes.
#pragma once

#include <atomic>

namespace tavro
{
// While a scope lasts, every exchange of the client on the thread that made it ends as soon as the
// flag is set, whatever it is waiting for, and none starts once it is set: a front end's
// background work is cut at once when the front end goes. Exchanges of other threads, a media
// center's own calls among them, are not touched. A cut exchange fails with Failure::Stopped.
// Scopes do not nest.
class StopScope
{
public:
  explicit StopScope(const std::atomic<bool>& stop);
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;
};

// The flag of this thread's scope; none outside a scope.
const std::atomic<bool>* ThreadStop();
} // namespace tavro
