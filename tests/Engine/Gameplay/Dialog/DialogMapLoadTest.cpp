// The dialog database through map loading: the map tool's TestMap reads the shared file and
// links it; a game saved there and loaded again brings its linked database and reads no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "FileTestSupport.h"
#include "DialogTestSupport.h"
#include "Level/MapGameSupport.h"

namespace
{
// Compares whole texts, so a line that merely contains the message is not counted.
size_t Count(const FKeptGlobalDevices& Devices, const std::string& Line)
{
    return static_cast<size_t>(std::count(Devices.Log.Texts.begin(), Devices.Log.Texts.end(), Line));
}
}

TEST(DialogMapLoad, ASavedGameBringsItsDatabaseAndReadsNoFile)
{
    // The body changes the working directory and GSys->SavePath, which are state of the whole
    // process.
    RunInFreshProcess([] {
        FMapGame Map;
        std::filesystem::current_path(Map.Game.System());
        GSys->SavePath = "..\\Save";
        std::filesystem::create_directories(Map.Game.System() / ".." / "int");
        // The two records differ only in identifier and number, 001 and 002, so linking makes
        // entry 1 the successor of entry 0.
        WriteFileBytes(Map.Game.System() / ".." / "int" / "GEN_Dialogue.txt",
                       DIALOG_LISTS + DialogRecord("AAA001", "G01", "AMB", "DRV", "", "001") +
                           DialogRecord("AAA002", "G01", "AMB", "DRV", "", "002"));
        FString Error;
        {
            // This scope ends before the second capture begins, so the counts of the two loads
            // stay apart.
            FKeptGlobalDevices Devices;
            ASSERT_TRUE(Map.Engine->Browse(FTravelURL(&Map.Engine->LastURL, "TestMap", TRAVEL_Fresh), nullptr, Error))
                << *Error;
            EXPECT_EQ(Count(Devices, "*** DIALOG ENGINE - Processing GEN_Dialogue.txt"), 1u);
            EXPECT_EQ(Count(Devices, "Dialog Engine - Initialized"), 1u);
        }
        // Refers into the level of the first load; after the next Browse the database has to be
        // fetched from GLevel again.
        FDialogEngine& Linked = Map.Engine->GLevel->DialogEngine;
        ASSERT_EQ(Linked.Entries.Num(), 2);
        EXPECT_EQ(Linked.Entries(0).NextLine, 1);
        // Threads 5 to 8 were handed out; only 5 still plays when the game is saved.
        Linked.Threads.AddItem(FDialogThread{5, 0, -1, 1.0f, nullptr, nullptr});
        // A counter rebuilt from the surviving thread 5 would give 6, so reading back 9 shows that
        // the counter itself was saved.
        Linked.NextThreadId = 9;
        Map.Exec("SAVEGAME Talk");

        FKeptGlobalDevices Devices;
        ASSERT_TRUE(Map.Engine->Browse(FTravelURL(&Map.Engine->LastURL, "TestMap?load=Talk.vxs", TRAVEL_Fresh),
                                       nullptr, Error))
            << *Error;
        const FDialogEngine& Restored = Map.Engine->GLevel->DialogEngine;
        EXPECT_EQ(Count(Devices, "Dialog Engine - Reinitialized"), 1u);
        // The text file is still on disk, so zero means it was not read, not that it was missing.
        EXPECT_EQ(Count(Devices, "*** DIALOG ENGINE - Processing GEN_Dialogue.txt"), 0u);
        EXPECT_EQ(Count(Devices, "Dialog Engine - Initialized"), 0u);
        ASSERT_EQ(Restored.Entries.Num(), 2);
        EXPECT_EQ(Restored.Entries(0).NextLine, 1);
        EXPECT_EQ(Restored.Entries(1).Flags, DEF_Shared | DEF_Continuation);
        ASSERT_EQ(Restored.Threads.Num(), 1);
        EXPECT_EQ(Restored.NextThreadId, 9) << "an identifier of a thread that ended is not handed out again";
    });
}
