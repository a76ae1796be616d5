// The libFuzzer entry point of one target, chosen when the fuzzer is built.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "answer_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const tavro_fuzz::Target* const target = tavro_fuzz::FindTarget(TAVRO_FUZZ_TARGET);
  if (target == nullptr)
  {
    std::fprintf(stderr, "no fuzz target named %s\n", TAVRO_FUZZ_TARGET);
    std::abort();
  }
  if (!target->run(std::string(reinterpret_cast<const char*>(data), size)))
  {
    std::fprintf(stderr, "%s: the reader broke its promise on this input\n", target->name);
    std::abort();
  }
  return 0;
}
