// The natives through which menus step through lists, on a physics map: the map files (real
// files listed through search paths written as the ini holds them), public classes and skins.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../FixtureActorSupport.h"
#include "../Physics/PawnNativeCall.h"
#include "../Physics/PhysicsMapSupport.h"
#include "FileTestSupport.h"
#include "Object/VoPublicObjects.h"
#include "VoSystemClass.h"
#include "VoTravelURL.h"

namespace
{
// Map folders beside System, listed through Paths entries as the ini writes them.
struct FMapFolders
{
    // Declared ahead of System, whose initialiser reads it; members are initialised in the order
    // of their declaration.
    FFileTestFolder Root;
    std::filesystem::path System = Root / "System";

    // Changes state of the whole process: the working directory, the default map extension and the
    // search paths. Both tests that use it build it after the level, so the level is set up under
    // the former paths.
    FMapFolders()
    {
        // The folders come first, since the files below are written into them and System has to
        // exist for the chdir.
        for (const char* Folder : {"System", "MapsA", "MapsB"})
            std::filesystem::create_directories(Root / Folder);
        // The names are picked for their edges: A9.txt has the wrong extension, A2.VXM repeats
        // a2.vxm in another case and folder, and B1.vxm falls outside the prefix "A".
        for (const char* File : {"MapsA/A1.vxm", "MapsA/a2.vxm", "MapsA/B1.vxm", "MapsA/A9.txt", "MapsB/A2.VXM",
                                 "MapsB/A3.vxm"})
            WriteFileBytes(Root / File, "map");
        // The search paths below start with "..\", so they reach MapsA and MapsB only from inside
        // System.
        EXPECT_EQ(chdir(System.c_str()), 0);
        FTravelURL::DefaultMapExt = "vxm";
        // The former entries must go, or maps of a real installation could mix into the expected
        // order. The order of the new entries matters too: maps of MapsA are listed ahead of those
        // of MapsB.
        GSys->Paths.Empty();
        for (const char* Path : {"..\\MapsA\\*.vxm", "..\\System\\*.u", "..\\MapsB\\*.vxm"})
            GSys->Paths.AddItem(FString(Path));
    }
};

// One call of the native and its answer. An empty Expected means that no map fits the prefix.
struct FMapNameCase
{
    const char* Prefix;
    const char* Current;
    int32_t Direction;
    const char* Expected;
};

PHYSICS_TEST(MenuListNatives, GetMapNameStepsThroughTheMapFilesOfEveryPathWrappingBothWays)
{
    // The level supplies Map.Info, the actor on which the native is called; the listing itself
    // comes from the folders on disk.
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
    FMapFolders Folders;
    // Listed for "A": A1.vxm, a2.vxm (A2.VXM of MapsB is the same map), A3.vxm; for "": B1.vxm
    // after a2.vxm.
    const FMapNameCase Cases[] = {
        {"A", "A1.vxm", 1, "a2.vxm"},  {"A", "a2.vxm", 1, "A3.vxm"},       {"A", "A3.vxm", 1, "A1.vxm"},
        {"A", "A1.vxm", -1, "A3.vxm"}, {"A", "A3.vxm", -1, "a2.vxm"},      {"A", "a2.vxm", 0, "a2.vxm"},
        {"A", "Nowhere", 1, "A1.vxm"}, {"A", "a1.vxm", 1, "A1.vxm"},       {"", "B1.vxm", 1, "A3.vxm"},
        {"", "A3.vxm", 1, "A1.vxm"},   {"", "A3.vxm", -1, "B1.vxm"},      {"Z", "A1.vxm", 1, ""},
    };
    // For "" the list runs A1, a2, B1, A3: folder by folder, not sorted as a whole, so B1 steps to
    // A3 and A3 wraps to A1. A current name that is not listed gives the first map, and "a1.vxm"
    // counts as such, being spelled unlike A1.vxm. Direction 0 returns the current map itself.
    for (const FMapNameCase& Case : Cases)
    {
        FScriptAssembler Code;
        Code.StringConst(Case.Prefix).StringConst(Case.Current).IntConst(Case.Direction);
        const FString Found =
            Natives.Call<FString>(Map.Info, FPawnNativeCall::Numbered(ENGINE_NATIVE_AActor_GetMapName), Code);
        // The comparison minds the case, so the map present in both folders must come back as
        // a2.vxm, the spelling of the first path that holds it.
        EXPECT_STREQ(*Found, Case.Expected) << Case.Prefix << " " << Case.Current << " " << Case.Direction;
    }
}

// The listing's pattern has room for 255 characters: a path whose pattern would pass it is
// skipped, however many maps its folder holds. The same deep folder of maps is named by a path
// of 254 characters (with the prefix "A" a pattern of 255) and by one of 255.
PHYSICS_TEST(MenuListNatives, GetMapNameSkipsAPathWhosePatternIsTooLong)
{
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
    FMapFolders Folders;
    // Folder is the real path and Tail its ini spelling with backslashes; the loop extends both in
    // step so that they name the same place.
    std::filesystem::path Folder = Folders.Root / "Deep";
    std::string Tail = "Deep";
    // Four nested names of 50 letters make the path long while each single name stays well within
    // what a file system accepts.
    for (const char Letter : {'a', 'b', 'c', 'd'})
    {
        Folder /= std::string(50, Letter);
        Tail += "\\" + std::string(50, Letter);
    }
    // Tail is now 214 characters long: 4 for "Deep", 4 times 51 for the nested folders and 6 for
    // the separator and the file pattern.
    Tail += "\\*.vxm";
    std::filesystem::create_directories(Folder);
    WriteFileBytes(Folder / "A5.vxm", "map");
    // Steps up and into "." (two characters each), then a doubled separator for an odd length.
    const auto PathOf = [&](size_t Length) {
        // For 254, 18 steps of ".\" bring Path to 39 characters and the total to 253, so one more
        // separator is added. For 255, 19 steps give 41 and the total fits with nothing added.
        std::string Path = "..\\";
        while (Path.size() + Tail.size() + 2 <= Length)
            Path += ".\\";
        if (Path.size() + Tail.size() < Length)
            Path += "\\";
        // Guards the padding itself: a Length below 217, the 3 characters of "..\" and the 214 of
        // Tail, could not be met.
        EXPECT_EQ(Path.size() + Tail.size(), Length);
        return FString((Path + Tail).c_str());
    };
    const auto After = [&](const char* Current) {
        return std::string(*Natives.Call<FString>(Map.Info, FPawnNativeCall::Numbered(ENGINE_NATIVE_AActor_GetMapName),
                                                  FScriptAssembler().StringConst("A").StringConst(Current).IntConst(1)));
    };
    // Added as the last path, so its map A5.vxm follows A3.vxm, the last map of the other folders.
    GSys->Paths.AddItem(PathOf(254));
    EXPECT_EQ(After("A3.vxm"), "A5.vxm");
    // Overwrites the entry instead of adding one, so the length of the path is the sole difference
    // between the two checks. With the deep folder skipped, A3.vxm is the last map again and the
    // step wraps to A1.vxm.
    GSys->Paths(GSys->Paths.Num() - 1) = PathOf(255);
    EXPECT_EQ(After("A3.vxm"), "A1.vxm") << "the deep folder is skipped";
}

// The public objects as the localisation files list them, for the current language.
void SetPublicObjects(std::vector<FPublicObjectEntry> Entries)
{
    // Called before the list is emptied, so that whatever it leaves there is dropped and the list
    // ends up with Entries alone.
    UObject::CachePublicObjects(0);
    GPublicObjects.Empty();
    for (const FPublicObjectEntry& Entry : Entries)
        GPublicObjects.AddItem(Entry);
}

PHYSICS_TEST(MenuListNatives, GetNextIntListsThePublicSubclassesInOrder)
{
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
    // Two entries qualify. Coop has its class and meta-class in lower case, so both must be
    // compared without regard to case; the skin fails by its class and the HUD by its meta-class.
    SetPublicObjects({{"Game.Deathmatch", "Class", "Engine.GameInfo", "Every one for himself", ""},
                      {"Game.Skin1", "Texture", "", "A skin", ""},
                      {"Game.Coop", "class", "engine.gameinfo", "Together", ""},
                      {"Game.Hud", "Class", "Engine.HUD", "Not a game", ""}});
    // Two forms of one query: the first returns the name, the second writes name and description
    // to out parameters.
    const FNativeHandler Next = FPawnNativeCall::Named("intAActorexecGetNextInt");
    const FNativeHandler NextDesc = FPawnNativeCall::Named("intAActorexecGetNextIntDesc");
    // The index counts matching entries, not places in the list: Coop stands third there but has
    // index 1. Past the last match, or below zero, the answer is empty.
    const std::vector<std::pair<int32_t, const char*>> Cases = {
        {0, "Game.Deathmatch"}, {1, "Game.Coop"}, {2, ""}, {-1, ""}};
    for (const auto& [Index, Expected] : Cases)
    {
        const FString Name = Natives.Call<FString>(Map.Info, Next,
                                                   FScriptAssembler().StringConst("GameInfo").IntConst(Index));
        EXPECT_STREQ(*Name, Expected) << Index;
        // Filled beforehand, so that an out parameter the native fails to write shows up as
        // "stale" instead of passing as empty.
        Natives.String(Natives.Entry) = "stale";
        Natives.String(Natives.Description) = "stale";
        Natives.Call(Map.Info, NextDesc,
                     FScriptAssembler().StringConst("GameInfo").IntConst(Index).Local(Natives.Entry).Local(
                         Natives.Description));
        EXPECT_STREQ(*Natives.String(Natives.Entry), Expected) << Index;
    }
    // The last index tried was -1, so this shows that the description is cleared too when nothing
    // matches.
    EXPECT_STREQ(*Natives.String(Natives.Description), "");
    FScriptAssembler Second;
    Second.StringConst("GameInfo").IntConst(1).Local(Natives.Entry).Local(Natives.Description);
    Natives.Call(Map.Info, NextDesc, Second);
    EXPECT_STREQ(*Natives.String(Natives.Description), "Together");
    EXPECT_NE(FatalErrorOf([&] {
                  Natives.Call<FString>(Map.Info, Next, FScriptAssembler().StringConst("NoSuchClass").IntConst(0));
              }),
              "")
        << "a name of no class stops the program";
}

// One step through the skins. Expected and Description are both empty where the native finds no
// skin to offer.
struct FSkinCase
{
    const char* Prefix;
    const char* Current;
    int32_t Direction;
    const char* Expected;
    const char* Description;
};

PHYSICS_TEST(MenuListNatives, GetNextSkinStepsThroughTheSkinsOfAPrefix)
{
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
    // Hero1, Hero2 and Hero3 are the skins of "Skins.Hero". HeroClass has the prefix but is no
    // texture, and Hero4 is a texture but has a meta-class, so neither may turn up.
    SetPublicObjects({{"Skins.Hero1", "Texture", "", "First hero", ""},
                      {"Skins.Monster", "Texture", "", "Monster", ""},
                      {"Skins.Hero2", "texture", "", "Second hero", ""},
                      {"Skins.HeroClass", "Class", "Engine.Pawn", "Not a skin", ""},
                      {"Skins.Hero3", "Texture", "", "Third hero", ""},
                      {"Skins.Hero4", "Texture", "Engine.Pawn", "Has a meta-class", ""}});
    const FSkinCase Cases[] = {
        {"Skins.Hero", "Skins.Hero1", 1, "Skins.Hero2", "Second hero"},
        {"skins.hero", "SKINS.HERO2", 1, "Skins.Hero3", "Third hero"},
        {"Skins.Hero", "Skins.Hero3", 1, "Skins.Hero1", "First hero"},
        {"Skins.Hero", "Skins.Hero3", -1, "Skins.Hero2", "Second hero"},
        {"Skins.Hero", "Skins.Hero1", -1, "", ""},
        {"Skins.Hero", "Skins.Hero2", 0, "Skins.Hero2", "Second hero"},
        {"Skins.Hero", "Skins.Monster", 1, "Skins.Hero3", "Third hero"},
        {"Skins.", "Skins.Monster", 1, "Skins.Hero2", "Second hero"},
        {"Nothing", "Skins.Hero1", 1, "", ""},
    };
    // Forward from Hero3 wraps to Hero1, but backward from Hero1 gives nothing. Monster is outside
    // "Skins.Hero", and stepping on from it gives Hero3, the last skin of that prefix; under
    // "Skins." it is listed and leads to Hero2. Prefix and current name match in any case, while
    // the answer keeps the stored spelling.
    for (const FSkinCase& Case : Cases)
    {
        // Both are refilled for each case, so a result left over from the previous one cannot pass
        // for an answer.
        Natives.String(Natives.Entry) = "stale";
        Natives.String(Natives.Description) = "stale";
        FScriptAssembler Code;
        Code.StringConst(Case.Prefix).StringConst(Case.Current).IntConst(Case.Direction);
        Code.Local(Natives.Entry).Local(Natives.Description);
        Natives.Call(Map.Info, FPawnNativeCall::Numbered(ENGINE_NATIVE_AActor_GetNextSkin), Code);
        EXPECT_STREQ(*Natives.String(Natives.Entry), Case.Expected) << Case.Current << " " << Case.Direction;
        EXPECT_STREQ(*Natives.String(Natives.Description), Case.Description) << Case.Current;
    }
}
}
