// Saving games on the map tool's TestMap: the names of quick and automatic saves, what a save
// leaves in the running level, names that are not file names, and a saved game loaded back
// through the browse without a second begin-play.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "../MapGameSupport.h"
#include "FileTestSupport.h"
#include "VoBrushClasses.h"
#include "VoPawnClasses.h"

namespace
{
// The first four bytes of every package file: the tag 0x9E2A83C1, little-endian.
constexpr const char PACKAGE_TAG[] = "\xC1\x83\x2A\x9E";

bool IsPackage(const std::filesystem::path& File)
{
    return std::filesystem::exists(File) && ReadFileBytes(File).substr(0, 4) == PACKAGE_TAG;
}

bool Logged(const FKeptGlobalDevices& Devices, const std::string& Start)
{
    return std::ranges::any_of(Devices.Log.Texts, [&](const std::string& Line) { return Line.rfind(Start, 0) == 0; });
}

// A save folder beside System, reached as the game reaches it: "..\Save" from System.
void SaveAsTheGameDoes(FMapGame& Map)
{
    std::filesystem::current_path(Map.Game.System());
    GSys->SavePath = "..\\Save";
}
}

TEST(GameEngineSave, QuickSaveReplacesTheOlderFileAndMoversForgetTheirPlace)
{
    RunInFreshProcess([] {
        FMapGame Map;
        const std::filesystem::path QuickSave = Map.SaveFolder() / "QuickSave.vxs";
        WriteFileBytes(QuickSave, "an older save");
        auto* Mover = static_cast<AMover*>(Map.Level->SpawnActor(AMover::StaticClass()));
        ASSERT_NE(Mover, nullptr);
        Mover->SavedPos = FVector(1.0f, 2.0f, 3.0f);
        UBOOL Handled = 0;
        EXPECT_EQ(Map.Exec("savegame  QuickSave", &Handled), "");
        EXPECT_TRUE(Handled);
        EXPECT_TRUE(IsPackage(QuickSave));
        EXPECT_EQ(Mover->SavedPos.X, -1.0f);
        EXPECT_EQ(Mover->SavedPos.Y, -1.0f);
        EXPECT_EQ(Mover->SavedPos.Z, -1.0f);
        EXPECT_EQ(Map.Info()->LevelAction, 0);
        EXPECT_EQ(Map.Feedback.Tasks.size(), 1u);
        EXPECT_EQ(Map.Feedback.Open, 0);
        EXPECT_GE(UGameEngine::SaveDuration, 0.0);
    });
}

TEST(GameEngineSave, AutomaticNamesCountUpFromThePlayedSecondsPastTakenFiles)
{
    RunInFreshProcess([] {
        FMapGame Map;
        Map.AddViewport();
        // The player need not stand in the level: only its played time counts.
        auto* Player = MakeFixtureObject<AZETH_PlayerPawn>("Player");
        Map.Viewport()->Actor = Player;
        Player->Player = Map.Viewport();
        Player->GamePlayedTime = 125.7f;
        Map.Info()->Title = "Ops Center";
        WriteFileBytes(Map.SaveFolder() / "Ops_Center-125.vxs", "taken");
        WriteFileBytes(Map.SaveFolder() / "Ops_Center-126.vxs", ""); // empty: free
        FKeptGlobalDevices Devices;
        Map.Exec("SAVEGAME");
        EXPECT_TRUE(Logged(Devices, "File name is: Ops_Center"));
        EXPECT_TRUE(IsPackage(Map.SaveFolder() / "Ops_Center-126.vxs"));
        EXPECT_EQ(ReadFileBytes(Map.SaveFolder() / "Ops_Center-125.vxs"), "taken");

        // Without a title the level's name is the base; without a player pawn numbers start at 0.
        Map.Viewport()->Actor = nullptr;
        Map.Info()->Title = "";
        Map.Info()->LevelName = "Test Map";
        Map.Exec("SAVEGAME ; a comment");
        EXPECT_TRUE(IsPackage(Map.SaveFolder() / "Test_Map-0.vxs"));
    });
}

TEST(GameEngineSave, NamesThatAreNotFileNamesSaveNothing)
{
    RunInFreshProcess([] {
        FMapGame Map;
        FKeptGlobalDevices Devices;
        for (const char* Name : {"..\\System\\Engine", "Sub/Game", "C:Game", "..", "a..b"})
        {
            UBOOL Handled = 0;
            Map.Exec(("SAVEGAME " + std::string(Name)).c_str(), &Handled);
            EXPECT_TRUE(Handled) << Name;
            EXPECT_TRUE(Logged(Devices, "Save refused: '" + std::string(Name) + "'")) << Name;
        }
        EXPECT_TRUE(std::filesystem::is_empty(Map.SaveFolder()));
        EXPECT_EQ(ReadFileBytes(Map.Game.System() / "Engine.u").substr(0, 4), PACKAGE_TAG);

        // A map's title is no path either: its separators become part of the name.
        Map.Info()->Title = "..\\..\\Ops/Center:2";
        Map.Exec("SAVEGAME");
        EXPECT_TRUE(IsPackage(Map.SaveFolder() / ".._.._Ops_Center_2-0.vxs"));
    });
}

TEST(GameEngineSave, ALoadedGameContinuesWithoutBeginPlayAndKeepsItsCheats)
{
    RunInFreshProcess([] {
        FMapGame Map;
        SaveAsTheGameDoes(Map);
        Map.Exec("TONICUM");
        AActor* Kept = Map.Level->Actors(Map.Level->Actors.Num() - 1);
        const std::string KeptName = Kept->GetName();
        Kept->Tag = FName("SavedWhileRunning");
        Map.Exec("SAVEGAME QuickSave");
        GCheatsEnabled = 0; // as after a restart of the program

        FKeptGlobalDevices Devices;
        FString Error;
        ASSERT_TRUE(Map.Engine->Browse(FTravelURL(&Map.Engine->LastURL, "TestMap?load=QuickSave.vxs", TRAVEL_Fresh),
                                       nullptr, Error))
            << *Error;
        ULevel* Loaded = Map.Engine->GLevel;
        ASSERT_NE(Loaded, nullptr);
        EXPECT_FALSE(Logged(Devices, "Bringing "));
        EXPECT_TRUE(Loaded->bCheatsEnabled);
        EXPECT_TRUE(Loaded->GetLevelInfo()->bPlayBegun);
        AActor* Found = nullptr;
        for (int32_t i = 0; i < Loaded->Actors.Num(); i++)
            Found = Loaded->Actors(i) && KeptName == Loaded->Actors(i)->GetName() ? Loaded->Actors(i) : Found;
        ASSERT_NE(Found, nullptr);
        EXPECT_EQ(Found->Tag, FName("SavedWhileRunning"));
    });
}

// The level's clocks go on from the saved level info's: the actors' saved times, timers and
// latent sleeps are on that clock, which a restart from 0 would put in the future.
TEST(GameEngineSave, ALoadedGameGoesOnFromItsSavedClocks)
{
    RunInFreshProcess([] {
        FMapGame Map;
        SaveAsTheGameDoes(Map);
        for (int32_t Tick = 0; Tick < 30; Tick++)
            Map.Engine->Tick(0.1f);
        const float Saved = Map.Info()->TimeSeconds;
        const float SavedNoPause = Map.Info()->NoPauseTimeSeconds;
        ASSERT_GT(Saved, 2.0f);
        Map.Exec("SAVEGAME Clocks");
        FString Error;
        ASSERT_TRUE(Map.Engine->Browse(FTravelURL(&Map.Engine->LastURL, "?load=Clocks.vxs", TRAVEL_Fresh), nullptr,
                                       Error))
            << *Error;
        ULevel* Loaded = Map.Engine->GLevel;
        ASSERT_NE(Loaded, Map.Level);
        EXPECT_EQ(Loaded->TimeSeconds, Saved);
        EXPECT_EQ(Loaded->NoPauseTimeSeconds, SavedNoPause);
        Map.Engine->Tick(0.1f);
        EXPECT_GT(Loaded->GetLevelInfo()->TimeSeconds, Saved);
    });
}
