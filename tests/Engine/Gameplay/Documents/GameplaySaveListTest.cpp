// The HUD's saved-game list on the test HUD (ARecordingZethHud), whose events record what they
// receive: entries from the save files' names, newest first as `ls -t` lists the same folder,
// loading and deleting by entry number, and two games saved through the engine's SAVEGAME.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../Actor/SpawnTestSupport.h"
#include "../../Level/MapGameSupport.h"
#include "../GameplayFolderSupport.h"
#include "Gameplay/Documents/VoSaveList.h"

namespace
{
using FTexts = std::vector<std::string>;

// A save of the list's folder written at a time of its own (`touch -d`).
void WriteSave(const FGameplayFolder& Folder, const std::string& Name, const char* Time)
{
    const std::filesystem::path File = Folder.Save() / Name;
    WriteFileBytes(File, "save");
    const std::string Touch = "touch -d '" + std::string(Time) + "' '" + File.string() + "'";
    ASSERT_EQ(std::system(Touch.c_str()), 0) << Touch;
}

// The save files of the folder, newest first, as ls lists them.
FTexts SavesByLs(const FGameplayFolder& Folder)
{
    FTexts Saves;
    for (const std::string& Name : CommandLines("cd '" + Folder.Save().string() + "' && ls -t -p"))
    {
        if (Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".vxs") == 0)
            Saves.push_back(Name);
    }
    return Saves;
}

struct FSaveListScene
{
    FGameplayFolder Folder;
    FSpawnScene Scene;
    AActor* Hud = Scene.Spawn(ARecordingZethHud::StaticClass());
    FNumberedNatives Natives;

    FTexts Draw()
    {
        GTestEvents.Reset();
        Natives.Run(Hud, ENGINE_NATIVE_AZETH_Hud_DrawLoadGameList, [](FScriptAssembler&) {});
        return RecordedEventTexts();
    }
    FTexts Load(int32_t Id)
    {
        GTestEvents.Reset();
        Natives.Run(Hud, ENGINE_NATIVE_AZETH_Hud_LoadByFileID, [&](FScriptAssembler& Code) { Code.IntConst(Id); });
        return RecordedEventTexts();
    }
    void Delete(int32_t Id)
    {
        Natives.Run(Hud, ENGINE_NATIVE_AZETH_Hud_DeleteByFileID,
                          [&](FScriptAssembler& Code) { Code.IntConst(Id); });
    }
};

// The four saves of the list's folder, oldest first, beside a file and a folder it leaves out.
void WriteFourSaves(FSaveListScene& List)
{
    WriteSave(List.Folder, "Mission_One-3725.vxs", "2026-03-01 10:00:00");
    WriteSave(List.Folder, "QuickSave.vxs", "2026-03-02 10:00:00");
    WriteSave(List.Folder, "-100.vxs", "2026-03-03 10:00:00");
    WriteSave(List.Folder, "Ops_Center.vxs", "2026-03-04 10:00:00");
    WriteSave(List.Folder, "notes.txt", "2026-03-05 10:00:00");
    std::filesystem::create_directories(List.Folder.Save() / "Folder.vxs");
}
}

TEST(GameplaySaveList, AnEntryShowsTheNameBeforeItsPlayTimeAndTheTime)
{
    struct FCase
    {
        std::string File;
        const char* DisplayName;
        const char* PlayTime;
    };
    const std::string Long(125, 'x');
    const FCase Cases[] = {
        {"Mission_One-3725.vxs", "Mission One", "1:02.05"},
        {"QuickSave.vxs", "QuickSave", ""},
        {"quicksave.vxs", "quicksave", "0:00.00"},     // only the exact name has no time
        {"Ops_Center.vxs", "Ops Center", "0:00.00"},    // no '-': no time
        {"-100.vxs", "-100", "0:01.40"},                // a first '-' stays in the name
        {"Ops-Center-59.vxs", "Ops-Center", "0:00.59"}, // the last '-' counts
        {"Long-123456789.vxs", "Long", "3429:21.18"},   // at most 8 digits
        {"Odd-12abc.vxs", "Odd", "0:00.12"},            // digits up to the first other character
        {"Old.Save-60.vxs", "Old.Save", "0:01.00"},     // the last '.' ends the base
        {Long + "a.vxs", nullptr, "0:00.00"},           // 130 characters: the first 128 hold the '.'
        {Long + "-60.vxs", nullptr, "0:00.06"},         // 132: no '.' in the first 128, cut at 127
    };
    for (const FCase& Case : Cases)
    {
        const FSaveListEntry Entry = SaveListEntryOf(Case.File.c_str());
        const std::string Expected = Case.DisplayName ? Case.DisplayName : Long + (Case.File[125] == 'a' ? "a" : "");
        EXPECT_EQ(std::string(*Entry.DisplayName), Expected) << Case.File;
        EXPECT_STREQ(*Entry.PlayTime, Case.PlayTime) << Case.File;
    }
}

// Ids count from 1 in the order `ls -t` shows the folder's save files; files of another
// extension and folders are left out.
TEST(GameplaySaveList, TheListShowsEverySaveNewestFirstNumberedFromOne)
{
    RunInFreshProcess([] {
        FSaveListScene List;
        EXPECT_EQ(List.Draw(), FTexts{}) << "an empty folder";
        WriteFourSaves(List);
        const FTexts ByLs = SavesByLs(List.Folder);
        ASSERT_EQ(ByLs, (FTexts{"Ops_Center.vxs", "-100.vxs", "QuickSave.vxs", "Mission_One-3725.vxs"}));
        EXPECT_EQ(List.Draw(), (FTexts{"DrawLoadGameFile 1 Ops Center 0:00.00", "DrawLoadGameFile 2 -100 0:01.40",
                                       "DrawLoadGameFile 3 QuickSave ", "DrawLoadGameFile 4 Mission One 1:02.05"}));
        for (int32_t Id = 1; Id <= 4; Id++)
            EXPECT_EQ(List.Load(Id), FTexts{"HudLoadFile " + ByLs[Id - 1]}) << Id;
        for (int32_t Id : {0, -1, 5})
            EXPECT_EQ(List.Load(Id), FTexts{}) << Id;
    });
}

TEST(GameplaySaveList, DeletingAnIdRemovesThatSaveAndLogsIt)
{
    RunInFreshProcess([] {
        FSaveListScene List;
        WriteFourSaves(List);
        List.Delete(1);
        EXPECT_FALSE(std::filesystem::exists(List.Folder.Save() / "Ops_Center.vxs"));
        EXPECT_EQ(List.Scene.Log.Texts.back(), "Deleting File ..\\Save\\Ops_Center.vxs");
        EXPECT_EQ(SavesByLs(List.Folder), (FTexts{"-100.vxs", "QuickSave.vxs", "Mission_One-3725.vxs"}));
        EXPECT_EQ(List.Load(1), FTexts{"HudLoadFile -100.vxs"}) << "the list is searched afresh";

        const size_t Lines = List.Scene.Log.Texts.size();
        for (int32_t Id : {0, 4, 100})
            List.Delete(Id);
        EXPECT_EQ(List.Scene.Log.Texts.size(), Lines) << "an id past the list does nothing";
        EXPECT_EQ(SavesByLs(List.Folder).size(), 3u);
        EXPECT_TRUE(std::filesystem::exists(List.Folder.Save() / "notes.txt"));
    });
}

// Two games saved by the engine's SAVEGAME command: an automatic name from the level's title and
// the played seconds, and the quick save, newest first; id 1 loads the newest.
TEST(GameplaySaveList, GamesSavedThroughSaveGameAppearNewestFirst)
{
    RunInFreshProcess([] {
        FMapGame Map;
        std::filesystem::current_path(Map.Game.System());
        GSys->SavePath = "..\\Save";
        Map.AddViewport();
        auto* Player = MakeFixtureObject<AZETH_PlayerPawn>("Player");
        Map.Viewport()->Actor = Player;
        Player->Player = Map.Viewport();
        Player->GamePlayedTime = 3725.2f;
        Map.Info()->Title = "Mission One";
        Map.Exec("SAVEGAME");
        const std::string First = (Map.SaveFolder() / "Mission_One-3725.vxs").string();
        ASSERT_TRUE(std::filesystem::exists(First));
        // The first save a minute older, whatever the clock's steps.
        ASSERT_EQ(std::system(("touch -d '1 minute ago' '" + First + "'").c_str()), 0);
        Map.Exec("SAVEGAME QuickSave");
        ASSERT_TRUE(std::filesystem::exists(Map.SaveFolder() / "QuickSave.vxs"));

        auto* Hud = Map.Level->SpawnActor(ARecordingZethHud::StaticClass(), NAME_None, nullptr, nullptr, FVector(),
                                          FRotator(), nullptr, 1);
        ASSERT_NE(Hud, nullptr);
        Map.Info()->bPlayBegun = 1;
        FNumberedNatives Natives;
        GTestEvents.Reset();
        Natives.Run(Hud, ENGINE_NATIVE_AZETH_Hud_DrawLoadGameList, [](FScriptAssembler&) {});
        EXPECT_EQ(RecordedEventTexts(),
                  (FTexts{"DrawLoadGameFile 1 QuickSave ", "DrawLoadGameFile 2 Mission One 1:02.05"}));
        GTestEvents.Reset();
        Natives.Run(Hud, ENGINE_NATIVE_AZETH_Hud_LoadByFileID, [](FScriptAssembler& Code) { Code.IntOne(); });
        EXPECT_EQ(RecordedEventTexts(), FTexts{"HudLoadFile QuickSave.vxs"});
    });
}
