// The table's fixed-answer operations, each with the way the host calls it and what it compares.
#pragma once

#include <string>
#include <vector>

#include "xbmc_pvr_table.h"

namespace pvrhost
{
using namespace xbmc;

enum class ResultKind
{
  Void,
  Bool,     // value 0 or 1
  Int,      // a 32-bit result, PVR_ERROR included
  Int64,    // a 64-bit result, exact
  Unsigned, // an unsigned 32-bit result
  Pointer   // value 1 for a non-null pointer, 0 for null
};

struct CallOutcome
{
  long long value = 0;
  ResultKind kind = ResultKind::Void;
  // Every record, buffer or output passed in is byte for byte as the host filled it.
  bool untouched = true;
  bool IsVoid() const { return kind == ResultKind::Void; }
};

// One operation, called through its slot of the filled table. The host fills every record and
// buffer it passes with the byte 0xA5, and every output number with a known value, and compares
// them afterwards. invoke throws std::runtime_error when the slot is empty.
struct FixedCall
{
  std::string name; // the operation's name, as in the table
  int slot;         // counted from 1, taken from the member's place in PVRClient
  ResultKind kind;
  std::string passes; // what the host passes, in words
  CallOutcome (*invoke)(const PVRClient& table);
  bool answersPvrError; // the result is a PVR_ERROR, taken from the table's declaration
};

// Every fixed-answer operation: slots 4, 8, 9, 14, 17-42 and 44-59, in slot order.
const std::vector<FixedCall>& FixedCalls();
// The entry of that name, or null.
const FixedCall* FindFixedCall(const std::string& name);
// Every name, in slot order, separated by ", ".
std::string FixedCallNames();
} // namespace pvrhost
