// Cutting short, from another thread, the exchanges that one thread makes.
#include "stop_scope.h"

namespace tavro
{
namespace
{
thread_local const std::atomic<bool>* t_stop = nullptr;
} // namespace

StopScope::StopScope(const std::atomic<bool>& stop)
{
  t_stop = &stop;
}

StopScope::~StopScope()
{
  t_stop = nullptr;
}

const std::atomic<bool>* ThreadStop()
{
  return t_stop;
}
} // namespace tavro
