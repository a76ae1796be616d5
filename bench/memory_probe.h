// Resident memory of the catalogue, measured in a process of its own so nothing else is counted.
#pragma once

#include <string>

namespace bench
{
struct MemoryUse
{
  double retainedBytes = 0; // resident after the catalogue is cached, over the start
  double peakBytes = 0;     // high-water mark during the fetch, over the start
  double heapBytes = 0;     // heap in use after the fetch, over the start
  bool ok = false;
};

// Run inside the probe process: the fake service in a child process of its own, the add-on (or
// the floor, for `subject` "floor"; the add-on with its malloc_trim kept from glibc, for
// "addon-untrimmed") here. Prints the numbers on one line; returns the exit code.
int RunMemoryProbe(const std::string& subject, int channels, int groups);

// Starts this binary as a probe and reads what it printed.
MemoryUse ProbeMemory(const std::string& subject, int channels, int groups);
} // namespace bench
