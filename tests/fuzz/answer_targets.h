// The fuzz targets: one entry function per answer reader, shared by the fuzzers and the replay.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <json/value.h>

namespace tavro_fuzz
{
// One reader fed with any text. `run` returns false when the reader's result breaks one of the
// promises its callers build on (a cookie that could end the Cookie header, say); crashes,
// leaks and undefined behaviour are the sanitizers' to catch.
struct Target
{
  const char* name; // also the folder of its seed and regression corpora
  bool (*run)(const std::string& answer);
};

const std::vector<Target>& Targets();
// The target of that name, or null.
const Target* FindTarget(const std::string& name);

// The values of a parsed answer, each array, object, member value and element once: what the
// reader keeps of it.
std::size_t ValueCount(const Json::Value& value);
} // namespace tavro_fuzz
