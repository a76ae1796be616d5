// The function table: every slot filled, the identity answers and every fixed answer.
#include <cstring>

#include "fixed_calls.h"
#include "service_fixture.h"

using namespace xbmc;

namespace
{
using pvrhost::CallOutcome;
using pvrhost::FixedCall;
using pvrhost::ResultKind;

// The answer of each fixed-answer operation, by name.
long long ExpectedAnswer(const std::string& name)
{
  // Built on the first call and kept for the later ones.
  static const std::map<std::string, long long> answers = {
      {"GetStreamProperties", -2},
      {"GetDriveSpace", -2},
      {"CallMenuHook", -2},
      {"DialogChannelScan", -2},
      {"DeleteChannel", -2},
      {"RenameChannel", -2},
      {"MoveChannel", -2},
      {"DialogChannelSettings", -2},
      {"DialogAddChannel", -2},
      {"GetRecordingsAmount", -2},
      {"GetRecordings", -2},
      {"DeleteRecording", -2},
      {"RenameRecording", -2},
      {"SetRecordingPlayCount", -2},
      {"SetRecordingLastPlayedPosition", -2},
      {"GetRecordingLastPlayedPosition", -1},
      {"GetTimersAmount", -1},
      {"GetTimers", -2},
      {"AddTimer", -2},
      {"DeleteTimer", -2},
      {"UpdateTimer", -2},
      {"OpenLiveStream", 0},
      {"CloseLiveStream", 0},
      {"ReadLiveStream", -1},
      {"SeekLiveStream", -1},
      {"PositionLiveStream", -1},
      {"LengthLiveStream", -1},
      {"GetCurrentClientChannel", 10},
      {"SwitchChannel", 0},
      {"SignalStatus", -2},
      {"OpenRecordedStream", 0},
      {"CloseRecordedStream", 0},
      {"ReadRecordedStream", -1},
      {"SeekRecordedStream", -1},
      {"PositionRecordedStream", -1},
      {"LengthRecordedStream", -1},
      {"DemuxReset", 0},
      {"DemuxAbort", 0},
      {"DemuxFlush", 0},
      {"DemuxRead", 0},
      {"GetChannelSwitchDelay", 0},
      {"CanPauseStream", 0},
      {"PauseStream", 0},
      {"CanSeekStream", 0},
      {"SeekTime", 0},
      {"SetSpeed", 0},
  };
  // at() throws std::out_of_range for a name without an entry, so a fixed call that is listed
  // elsewhere but missing here stops the test instead of being compared with a default 0.
  return answers.at(name);
}

// Uses EXPECT only, so one pass reports every operation that answers wrongly; state serves just to
// tell the passes apart in the messages.
void ExpectEveryFixedAnswer(const PVRClient& table, const char* state)
{
  for (const FixedCall& call : pvrhost::FixedCalls())
  {
    const CallOutcome outcome = call.invoke(table);
    EXPECT_EQ(ExpectedAnswer(call.name), outcome.value) << call.name << ", " << state;
    EXPECT_TRUE(outcome.untouched) << call.name << ", " << state;
  }
}

TEST_F(AddonTest, FixedAnswersInEveryState)
{
  // The checks loop over the list itself, so a shortened list would pass unnoticed. The count ties
  // it to the 46 entries of the map above.
  ASSERT_EQ(46u, pvrhost::FixedCalls().size());
  ExpectEveryFixedAnswer(host.Table(), "before creation");
  // The refused creation leaves the host usable: the next Create(), with the right password and no
  // Destroy() in between, has to return 0.
  host.SetSetting("password", "wrong");
  ASSERT_EQ(6, host.Create());
  ExpectEveryFixedAnswer(host.Table(), "after a refused creation");
  host.SetSetting("password", "demo");
  ASSERT_EQ(0, host.Create());
  // Drops what was logged up to here, so that the emptiness check after the next pass speaks of
  // the fixed calls alone.
  fake.ClearRequests();
  ExpectEveryFixedAnswer(host.Table(), "created");
  EXPECT_TRUE(fake.Requests().empty());
  host.Destroy();
  ExpectEveryFixedAnswer(host.Table(), "after destruction");
}

// ~0ull is -1 in 64 bits. An answer cut to 32 bits and widened without its sign would be
// 0x00000000FFFFFFFF and fail.
TEST_F(AddonTest, SixtyFourBitAnswersHaveEveryBitSet)
{
  const PVRClient& table = host.Table();
  for (auto operation : {table.PositionLiveStream, table.LengthLiveStream,
                         table.PositionRecordedStream, table.LengthRecordedStream})
    EXPECT_EQ(~0ull, static_cast<unsigned long long>(operation()));
  // 1 << 40 does not fit in 32 bits, so the position handed in is a truly 64-bit one as well.
  EXPECT_EQ(~0ull, static_cast<unsigned long long>(table.SeekLiveStream(1ll << 40, 0)));
  EXPECT_EQ(~0ull, static_cast<unsigned long long>(table.SeekRecordedStream(1ll << 40, 0)));
}

TEST_F(AddonTest, EverySlotHoldsTheExportedOperationOfItsName)
{
  const PVRClient& table = host.Table();
  // Reads the struct as a plain array of pointers. This holds only while PVRClient consists of
  // kPvrClientSlots function pointers and nothing else.
  const void* const* slots = reinterpret_cast<const void* const*>(&table);
  for (int slot = 0; slot < kPvrClientSlots; ++slot)
    EXPECT_NE(nullptr, slots[slot]) << "slot " << slot + 1;
  PVRClient again;
  // Zeroed first, so a slot that getAddon leaves unwritten stays null and differs from the table,
  // whose slots were all expected to be non-null above.
  memset(&again, 0, sizeof(again));
  host.Entries().getAddon(&again);
  EXPECT_EQ(0, memcmp(&again, &table, sizeof(table))) << "get_addon writes the same pointers";
  // These two go through the struct's fields and so tie an exported name to a field; the loop
  // after them ties names to positions.
  EXPECT_EQ(host.Symbol("GetLiveStreamURL"), reinterpret_cast<void*>(table.GetLiveStreamURL));
  EXPECT_EQ(host.Symbol("GetEPGForChannel"), reinterpret_cast<void*>(table.GetEPGForChannel));
  // call.slot counts from 1, as the messages above do, hence the - 1 for the array.
  for (const FixedCall& call : pvrhost::FixedCalls())
    EXPECT_EQ(host.Symbol(call.name.c_str()), slots[call.slot - 1]) << call.name;
}

TEST_F(AddonTest, IdentityAnswersDependOnNothing)
{
  const PVRClient& table = host.Table();
  // The first round asks before any creation, the second after a creation and a destruction; both
  // must give the same answers.
  for (int round = 0; round < 2; ++round)
  {
    EXPECT_STREQ("1.6.0", table.GetPVRAPIVersion());
    EXPECT_STREQ("1.6.0", table.GetMininumPVRAPIVersion());
    EXPECT_STREQ("1.0.0", host.Entries().guiApiVersion());
    EXPECT_STREQ("1.0.0", host.Entries().minGuiApiVersion());
    EXPECT_STREQ("Tavro TV", table.GetBackendName());
    EXPECT_STREQ("0.1.0", table.GetBackendVersion());
    ASSERT_NE(nullptr, table.GetConnectionString());
    EXPECT_STREQ("", table.GetConnectionString());
    PVR_ADDON_CAPABILITIES capabilities;
    // Filled with a pattern other than zero, so that a flag the add-on forgets to write does not
    // pass for false.
    memset(&capabilities, 0xA5, sizeof(capabilities));
    EXPECT_EQ(0, table.GetAddonCapabilities(&capabilities));
    const bool expected[12] = {true,  true,  true,  false, false, true,
                               false, false, false, false, false, false};
    // Walks the flags as twelve adjacent bools starting at bSupportsEPG, so the expected values
    // must follow the order of the struct's members.
    const bool* flags = &capabilities.bSupportsEPG;
    for (int flag = 0; flag < 12; ++flag)
      EXPECT_EQ(expected[flag], flags[flag]) << "capability " << flag + 1;
    ASSERT_EQ(0, host.Create());
    host.Destroy();
  }
}
} // namespace
