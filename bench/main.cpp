// The benchmarks' entry point: Google Benchmark's runner, the closing table, and the memory probe.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "memory_probe.h"
#include "table_reporter.h"

int main(int argc, char** argv)
{
  // The memory benchmarks start this binary again to measure in a process of its own.
  if (argc == 5 && std::strcmp(argv[1], "--memory-probe") == 0)
    return bench::RunMemoryProbe(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));

  std::string tablePath;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i)
  {
    const char* const option = "--table=";
    if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
      tablePath = argv[i] + std::strlen(option);
    else
      args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data()))
    return 2;
  bench::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const std::string table = reporter.Table();
  std::cout << "\n" << table;
  if (!tablePath.empty())
    std::ofstream(tablePath) << table;
  return 0;
}
