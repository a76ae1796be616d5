// The table's fixed-answer operations, called by slot with patterned arguments.
#include "fixed_calls.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace pvrhost
{
namespace
{
// Fills what an operation is given, so that a changed byte shows that the add-on wrote to it.
constexpr unsigned char kPattern = 0xA5;
// The same idea for GetDriveSpace, whose two outputs are compared as whole numbers.
constexpr long long kOutputNumber = 0x0123456789ABCDEFLL;

// A record of the host's, every byte of it set to the pattern.
template <typename T> class Patterned
{
public:
  // Only the bytes are set; no constructor of T runs. Pointers and lengths inside the record
  // therefore hold the pattern too and are not usable values.
  Patterned() { std::memset(m_bytes, kPattern, sizeof(m_bytes)); }
  T& Get() { return *reinterpret_cast<T*>(m_bytes); }
  // Compares every byte, padding included. A write that happens to store the pattern's own value
  // goes unnoticed.
  bool Untouched() const
  {
    for (unsigned char byte : m_bytes)
      if (byte != kPattern)
        return false;
    return true;
  }

private:
  // Aligned for T because Get hands out these bytes as a T.
  alignas(T) unsigned char m_bytes[sizeof(T)];
};

// Turns an empty slot into an exception that names the operation, where calling it would be a call
// through a null pointer.
template <typename Slot> Slot Need(Slot slot, const char* name)
{
  if (slot == nullptr)
    throw std::runtime_error(std::string("the add-on gives no ") + name);
  return slot;
}

// untouched defaults to true for operations that are given nothing to write to.
CallOutcome Outcome(ResultKind kind, long long value, bool untouched = true)
{
  CallOutcome outcome;
  outcome.kind = kind;
  outcome.value = value;
  outcome.untouched = untouched;
  return outcome;
}

// The 0 only fills the field; the kind tells a reader that there is no result.
CallOutcome VoidOutcome()
{
  return Outcome(ResultKind::Void, 0);
}

// A record argument of type Record, passed as the operation wants it; the result is of kind K.
template <typename Record, ResultKind K, typename Call> CallOutcome WithRecord(Call call)
{
  // Lives on this function's stack, so the record is gone once the outcome is returned. Untouched
  // must be read after the call, as it is below.
  Patterned<Record> record;
  // Widens an int, a bool or an enum alike to one type; K records which of them it was.
  const long long value = static_cast<long long>(call(record.Get()));
  return Outcome(K, value, record.Untouched());
}

// Left undefined, so that using it on anything but a plain function pointer fails to compile. The
// specialization below takes the result type out of the slot's type.
template <typename Slot> struct AnswersPvrError;
template <typename Result, typename... Args> struct AnswersPvrError<Result (*)(Args...)>
{
  static constexpr bool value = std::is_same_v<Result, PVR_ERROR>;
};

template <ResultKind K, typename Call> CallOutcome WithBuffer(Call call)
{
  // Get returns a reference to the array, which decays to the pointer that the slot takes. The
  // size passed below must match the one here.
  Patterned<unsigned char[4096]> buffer;
  const long long value = static_cast<long long>(call(buffer.Get(), 4096u));
  return Outcome(K, value, buffer.Untouched());
}
} // namespace

// Turns a member's offset into a position counted from 1: with 8-byte pointers, offset 16 gives 16
// / 8 + 1 = 3. This relies on each member before it taking exactly one pointer's space.
#define PVRHOST_SLOT(member) static_cast<int>(offsetof(PVRClient, member) / sizeof(void*) + 1)
// Builds one row by position, so the order must follow FixedCall's fields. The body can use fn,
// the slot after Need has checked it. It comes through __VA_ARGS__ because commas outside
// parentheses, such as those in template arguments, would otherwise split it into several macro
// arguments. The last value is true when the slot returns PVR_ERROR.
#define PVRHOST_CALL(member, kind, passes, ...)                                                    \
  FixedCall                                                                                        \
  {                                                                                                \
#member, PVRHOST_SLOT(member), kind, passes, [](const PVRClient& table) -> CallOutcome {      \
      auto fn = Need(table.member, #member);                                                       \
      __VA_ARGS__                                                                                  \
    }, AnswersPvrError<decltype(PVRClient::member)>::value    \
  }

// The record-only operations share one shape: a patterned record, a 32-bit or boolean result.
#define PVRHOST_RECORD_CALL(member, Record, kind)                                                  \
  PVRHOST_CALL(member, kind, #Record " filled with 0xA5",                                          \
               return WithRecord<Record, kind>([fn](Record& r) { return fn(r); });)
// The cast makes a bool result 0 or 1 and lets the wider stream positions through whole.
#define PVRHOST_NOARG_CALL(member, kind)                                                           \
  PVRHOST_CALL(member, kind, "nothing", return Outcome(kind, static_cast<long long>(fn()));)
// The call is a statement of its own because there is no result to pass on.
#define PVRHOST_VOID_CALL(member)                                                                  \
  PVRHOST_CALL(member, ResultKind::Void, "nothing", fn(); return VoidOutcome();)

// Built on the first call and not changed afterwards, so references and pointers to its rows stay
// valid. Name lookup and the list of names both read it, and a new row therefore becomes a call:
// step without further changes.
const std::vector<FixedCall>& FixedCalls()
{
  using RK = ResultKind;
  // The text in a row describes what its lambda passes, and nothing ties the two together, so
  // change them as a pair. Most rows return the add-on's value unchanged; DemuxRead reduces its
  // pointer to 1 for non-null or 0 for null, since an address would vary between runs.
  static const std::vector<FixedCall> calls = {
    PVRHOST_CALL(GetStreamProperties, RK::Int, "PVR_STREAM_PROPERTIES* filled with 0xA5",
                 return WithRecord<PVR_STREAM_PROPERTIES, RK::Int>([fn](PVR_STREAM_PROPERTIES& r)
                                                                   { return fn(&r); });),
    PVRHOST_CALL(GetDriveSpace, RK::Int, "two long long outputs holding 0x0123456789ABCDEF",
                 {
                   long long total = kOutputNumber;
                   long long used = kOutputNumber;
                   const int value = fn(&total, &used);
                   return Outcome(RK::Int, value, total == kOutputNumber && used == kOutputNumber);
                 }),
    PVRHOST_RECORD_CALL(CallMenuHook, PVR_MENUHOOK, RK::Int),
    PVRHOST_NOARG_CALL(DialogChannelScan, RK::Int),
    PVRHOST_RECORD_CALL(DeleteChannel, PVR_CHANNEL, RK::Int),
    PVRHOST_RECORD_CALL(RenameChannel, PVR_CHANNEL, RK::Int),
    PVRHOST_RECORD_CALL(MoveChannel, PVR_CHANNEL, RK::Int),
    PVRHOST_RECORD_CALL(DialogChannelSettings, PVR_CHANNEL, RK::Int),
    PVRHOST_RECORD_CALL(DialogAddChannel, PVR_CHANNEL, RK::Int),
    PVRHOST_NOARG_CALL(GetRecordingsAmount, RK::Int),
    PVRHOST_CALL(GetRecordings, RK::Int, "ADDON_HANDLE to a struct filled with 0xA5",
                 return WithRecord<ADDON_HANDLE_STRUCT, RK::Int>([fn](ADDON_HANDLE_STRUCT& h)
                                                                 { return fn(&h); });),
    PVRHOST_RECORD_CALL(DeleteRecording, PVR_RECORDING, RK::Int),
    PVRHOST_RECORD_CALL(RenameRecording, PVR_RECORDING, RK::Int),
    PVRHOST_CALL(
        SetRecordingPlayCount, RK::Int, "PVR_RECORDING filled with 0xA5, count 7",
        return WithRecord<PVR_RECORDING, RK::Int>([fn](PVR_RECORDING& r) { return fn(r, 7); });),
    PVRHOST_CALL(
        SetRecordingLastPlayedPosition, RK::Int, "PVR_RECORDING filled with 0xA5, position 600",
        return WithRecord<PVR_RECORDING, RK::Int>([fn](PVR_RECORDING& r) { return fn(r, 600); });),
    PVRHOST_RECORD_CALL(GetRecordingLastPlayedPosition, PVR_RECORDING, RK::Int),
    PVRHOST_NOARG_CALL(GetTimersAmount, RK::Int),
    PVRHOST_CALL(GetTimers, RK::Int, "ADDON_HANDLE to a struct filled with 0xA5",
                 return WithRecord<ADDON_HANDLE_STRUCT, RK::Int>([fn](ADDON_HANDLE_STRUCT& h)
                                                                 { return fn(&h); });),
    PVRHOST_RECORD_CALL(AddTimer, PVR_TIMER, RK::Int),
    PVRHOST_CALL(
        DeleteTimer, RK::Int, "PVR_TIMER filled with 0xA5, force true",
        return WithRecord<PVR_TIMER, RK::Int>([fn](PVR_TIMER& r) { return fn(r, true); });),
    PVRHOST_RECORD_CALL(UpdateTimer, PVR_TIMER, RK::Int),
    PVRHOST_RECORD_CALL(OpenLiveStream, PVR_CHANNEL, RK::Bool),
    PVRHOST_VOID_CALL(CloseLiveStream),
    PVRHOST_CALL(ReadLiveStream, RK::Int, "a 4096-byte buffer filled with 0xA5, size 4096",
                 return WithBuffer<RK::Int>(fn);),
    PVRHOST_CALL(SeekLiveStream, RK::Int64, "position 1234, origin 0",
                 return Outcome(RK::Int64, fn(1234, 0));),
    PVRHOST_NOARG_CALL(PositionLiveStream, RK::Int64),
    PVRHOST_NOARG_CALL(LengthLiveStream, RK::Int64),
    PVRHOST_NOARG_CALL(GetCurrentClientChannel, RK::Int),
    PVRHOST_RECORD_CALL(SwitchChannel, PVR_CHANNEL, RK::Bool),
    PVRHOST_RECORD_CALL(SignalStatus, PVR_SIGNAL_STATUS, RK::Int),
    PVRHOST_RECORD_CALL(OpenRecordedStream, PVR_RECORDING, RK::Bool),
    PVRHOST_VOID_CALL(CloseRecordedStream),
    PVRHOST_CALL(ReadRecordedStream, RK::Int, "a 4096-byte buffer filled with 0xA5, size 4096",
                 return WithBuffer<RK::Int>(fn);),
    PVRHOST_CALL(SeekRecordedStream, RK::Int64, "position 1234, origin 0",
                 return Outcome(RK::Int64, fn(1234, 0));),
    PVRHOST_NOARG_CALL(PositionRecordedStream, RK::Int64),
    PVRHOST_NOARG_CALL(LengthRecordedStream, RK::Int64),
    PVRHOST_VOID_CALL(DemuxReset),
    PVRHOST_VOID_CALL(DemuxAbort),
    PVRHOST_VOID_CALL(DemuxFlush),
    PVRHOST_CALL(DemuxRead, RK::Pointer, "nothing",
                 return Outcome(RK::Pointer, fn() != nullptr ? 1 : 0);),
    PVRHOST_NOARG_CALL(GetChannelSwitchDelay, RK::Unsigned),
    PVRHOST_NOARG_CALL(CanPauseStream, RK::Bool),
    PVRHOST_CALL(PauseStream, RK::Void, "pause true", fn(true); return VoidOutcome();),
    PVRHOST_NOARG_CALL(CanSeekStream, RK::Bool),
    PVRHOST_CALL(SeekTime, RK::Bool, "time 1000, backwards false, a double output filled with 0xA5",
                 return WithRecord<double, RK::Bool>([fn](double& start)
                                                     { return fn(1000, false, &start); });),
    PVRHOST_CALL(SetSpeed, RK::Void, "speed 1000", fn(1000); return VoidOutcome();),
  };
  return calls;
}

// Matches the exact member name, case included. Null means that no row has it, which ParseAction
// turns into an error listing the known names.
const FixedCall* FindFixedCall(const std::string& name)
{
  for (const FixedCall& call : FixedCalls())
    if (call.name == name)
      return &call;
  return nullptr;
}

// Joins the names in table order with commas between them, beginning "GetStreamProperties,
// GetDriveSpace".
std::string FixedCallNames()
{
  std::string names;
  for (const FixedCall& call : FixedCalls())
    names += (names.empty() ? "" : ", ") + call.name;
  return names;
}
} // namespace pvrhost
