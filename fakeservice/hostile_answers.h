// Answers that a broken hop on the way could send: as many values and bytes as asked for, in the
// shapes that cost a JSON reader the most memory, and none of them a usable answer.
#pragma once

#include <cstddef>
#include <string>

namespace tavro_fake
{
enum class HostileShape
{
  // The function's list member ("groups", "epg") or its one member ("url", "sid"), an array
  // of zeros: the smallest values there are.
  TinyValues,
  // The function's records with every member missing: null channels in one group, null
  // programmes; for the other functions the same as TinyValues with null.
  NullRecords,
  // Records of 26 distinct members whose texts take up the bytes left: the record's own text
  // member ("name", "progname") and 25 more.
  LongMembers
};

// A body of exactly `values` JSON values (each array, object, member value and element counts
// once) and `bytes` bytes, padded with spaces where the values take fewer. It holds fewer bytes
// when the values need more than that.
std::string HostileAnswer(const std::string& function, HostileShape shape, std::size_t bytes,
                          std::size_t values);
} // namespace tavro_fake
