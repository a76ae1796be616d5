// The library's dynamic symbol table: the host API under its names, and nothing else.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "symbol_table.h"

namespace
{
// The defined dynamic symbols of the shipped library, as the dynamic linker sees them.
std::set<std::string> ExportedSymbols()
{
  // These are options in the manner of nm: -D picks the dynamic table, and --defined-only leaves
  // out the symbols that the library itself imports. With the imports in the list, the comparison
  // below would fail on names that the library merely uses.
  const std::vector<std::string> names =
      symbol_table::SymbolNames("-D --defined-only", TAVRO_ADDON_PATH);
  // A set makes the comparison independent of the order in which the names were listed, and a name
  // listed twice counts once.
  return std::set<std::string>(names.begin(), names.end());
}

// The entries are compared character by character with the symbol table, so their spelling has to
// stay as exported, "Mininum" included. They are plain names, which means functions with C
// linkage: one that lost its extern "C" would appear under a mangled name and fail the test twice,
// as a missing name and as an extra one.
const char* const kTableOperations[] = {"GetPVRAPIVersion",
                                        "GetMininumPVRAPIVersion",
                                        "GetAddonCapabilities",
                                        "GetStreamProperties",
                                        "GetBackendName",
                                        "GetBackendVersion",
                                        "GetConnectionString",
                                        "GetDriveSpace",
                                        "CallMenuHook",
                                        "GetEPGForChannel",
                                        "GetChannelGroupsAmount",
                                        "GetChannelGroups",
                                        "GetChannelGroupMembers",
                                        "DialogChannelScan",
                                        "GetChannelsAmount",
                                        "GetChannels",
                                        "DeleteChannel",
                                        "RenameChannel",
                                        "MoveChannel",
                                        "DialogChannelSettings",
                                        "DialogAddChannel",
                                        "GetRecordingsAmount",
                                        "GetRecordings",
                                        "DeleteRecording",
                                        "RenameRecording",
                                        "SetRecordingPlayCount",
                                        "SetRecordingLastPlayedPosition",
                                        "GetRecordingLastPlayedPosition",
                                        "GetTimersAmount",
                                        "GetTimers",
                                        "AddTimer",
                                        "DeleteTimer",
                                        "UpdateTimer",
                                        "OpenLiveStream",
                                        "CloseLiveStream",
                                        "ReadLiveStream",
                                        "SeekLiveStream",
                                        "PositionLiveStream",
                                        "LengthLiveStream",
                                        "GetCurrentClientChannel",
                                        "SwitchChannel",
                                        "SignalStatus",
                                        "GetLiveStreamURL",
                                        "OpenRecordedStream",
                                        "CloseRecordedStream",
                                        "ReadRecordedStream",
                                        "SeekRecordedStream",
                                        "PositionRecordedStream",
                                        "LengthRecordedStream",
                                        "DemuxReset",
                                        "DemuxAbort",
                                        "DemuxFlush",
                                        "DemuxRead",
                                        "GetChannelSwitchDelay",
                                        "CanPauseStream",
                                        "PauseStream",
                                        "CanSeekStream",
                                        "SeekTime",
                                        "SetSpeed"};

// Equality of the two sets works in both directions: a host function that is no longer exported
// fails, and so does a helper that becomes visible by accident. A deliberate change to the
// exported functions therefore needs the same change in the lists here.
TEST(Exports, TheHostApiAndNothingElse)
{
  // Checked while compiling, so an entry dropped or added by mistake stops the build before any
  // library is examined. A planned change of the table has to change this number too.
  static_assert(std::size(kTableOperations) == 59);
  std::set<std::string> expected(std::begin(kTableOperations), std::end(kTableOperations));
  // These join the table's names to make 71 in all. The last two are mangled by the Itanium C++
  // rules: _Z opens the name, the number is the length of the identifier (16 letters in
  // GetGUIAPIVersion), and the final v says that it takes no parameters.
  for (const char* name :
       {"get_addon", "ADDON_Create", "ADDON_GetStatus", "ADDON_Destroy", "ADDON_HasSettings",
        "ADDON_GetSettings", "ADDON_SetSetting", "ADDON_FreeSettings", "ADDON_Stop",
        "ADDON_Announce", "_Z16GetGUIAPIVersionv", "_Z23GetMininumGUIAPIVersionv"})
    expected.insert(name);
  const std::set<std::string> exported = ExportedSymbols();
  EXPECT_EQ(expected, exported);
  // The equality above already rules this name out; the separate check adds a message that says
  // why the plain form must be absent. It still runs when the equality fails, since EXPECT_EQ does
  // not end the test.
  EXPECT_EQ(0u, exported.count("GetGUIAPIVersion")) << "exported under its C++ name only";
}
} // namespace
