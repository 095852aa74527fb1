// The pawn and player utility natives on a physics map: the level's pawn list, console commands,
// the game engine's URL and the player's default options, the entry level, and the menu lists
// of maps (real files listed through search paths written as the ini holds them), public
// classes and skins.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../FixtureActorSupport.h"
#include "FileTestSupport.h"
#include "Object/VoPublicObjects.h"
#include "../PawnNativeCall.h"
#include "../PhysicsMapSupport.h"
#include "VoClientClasses.h"
#include "VoConfig.h"
#include "VoEngine.h"
#include "VoSystemClass.h"
#include "VoTestHostClasses.h"
#include "VoTestRecorderClasses.h"
#include "VoTravelURL.h"

namespace
{
std::vector<std::string> PawnListOf(const ALevelInfo* Info, size_t Limit = 8)
{
    std::vector<std::string> Names;
    for (const APawn* Pawn = Info->PawnList; Pawn && Names.size() < Limit; Pawn = Pawn->nextPawn)
        Names.emplace_back(Pawn->GetName());
    return Names;
}

// An engine that is no game engine: a script class below the abstract engine class.
UEngine* MakePlainEngine()
{
    FScriptBuilder Builder(UObject::GetTransientPackage());
    UClass* Class = Builder.Class("PlainEngine", UEngine::StaticClass());
    Class->ClassConstructor = ConstructKeepingValues<UEngine>;
    Builder.LinkClass(Class);
    return static_cast<UEngine*>(Builder.Object(Class, "AnEngine", false));
}

void RunNative(FPawnNativeCall& Natives, APawn* Pawn, int32_t Number)
{
    Natives.Call(Pawn, FPawnNativeCall::Numbered(Number), FScriptAssembler());
}

PHYSICS_TEST(AiNativesUtil, AddPawnPutsAPawnInFrontOnceAndRemovePawnRelinksItsNeighbour)
{
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
    auto* A = Map.Spawn<ARecordingPawn>(FVector(-512, 0, 100));
    auto* B = Map.Spawn<ARecordingPawn>(FVector(-512, 200, 100));
    auto* C = Map.Spawn<ARecordingPawn>(FVector(-512, -200, 100));
    for (APawn* Pawn : {A, B, C})
        RunNative(Natives, Pawn, ENGINE_NATIVE_APawn_AddPawn);
    const std::vector<std::string> Full = {C->GetName(), B->GetName(), A->GetName()};
    ASSERT_EQ(PawnListOf(Map.Info), Full);

    // The head taken off and put back leaves the list as it was.
    RunNative(Natives, C, ENGINE_NATIVE_APawn_RemovePawn);
    EXPECT_EQ(PawnListOf(Map.Info), (std::vector<std::string>{B->GetName(), A->GetName()}));
    RunNative(Natives, C, ENGINE_NATIVE_APawn_AddPawn);
    EXPECT_EQ(PawnListOf(Map.Info), Full);

    // A second add would link the pawn to itself through the list: it is refused.
    const std::vector<std::string> Logged = LogTextsOf([&] { RunNative(Natives, B, ENGINE_NATIVE_APawn_AddPawn); });
    EXPECT_EQ(PawnListOf(Map.Info), Full);
    EXPECT_EQ(Logged, std::vector<std::string>{std::string(B->GetName()) + " is in the pawn list already"});

    // The middle pawn goes; its own link stays.
    RunNative(Natives, B, ENGINE_NATIVE_APawn_RemovePawn);
    EXPECT_EQ(PawnListOf(Map.Info), (std::vector<std::string>{C->GetName(), A->GetName()}));
    EXPECT_EQ(B->nextPawn, A);
    RunNative(Natives, B, ENGINE_NATIVE_APawn_RemovePawn);
    EXPECT_EQ(PawnListOf(Map.Info), (std::vector<std::string>{C->GetName(), A->GetName()})) << "not in the list";
}

// Script can link the list into a loop: the walks end when they come back to a pawn they
// passed, with a warning, and change nothing.
PHYSICS_TEST(AiNativesUtil, PawnListWalksEndAtALoop)
{
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
    auto* A = Map.Spawn<ARecordingPawn>(FVector(-512, 0, 100));
    auto* B = Map.Spawn<ARecordingPawn>(FVector(-512, 200, 100));
    auto* Outsider = Map.Spawn<ARecordingPawn>(FVector(-512, -200, 100));
    Map.Info->PawnList = A;
    A->nextPawn = B;
    B->nextPawn = A;
    const std::string Warning = std::string("The pawn list of ") + Map.Info->GetName() + " is a loop";
    for (int32_t Native : {ENGINE_NATIVE_APawn_RemovePawn, ENGINE_NATIVE_APawn_AddPawn})
    {
        const std::vector<std::string> Logged = LogTextsOf([&] { RunNative(Natives, Outsider, Native); });
        EXPECT_EQ(Logged, std::vector<std::string>{Warning}) << Native;
    }
    EXPECT_EQ(Map.Info->PawnList, Outsider) << "a pawn outside the loop may still go in front";
    EXPECT_EQ(Outsider->nextPawn, A);
}

PHYSICS_TEST(AiNativesUtil, ConsoleCommandRunsThroughThePlayerAndWithoutOneGivesNothing)
{
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
    auto* Player = Map.Spawn<ARecordingPlayerPawn>(FVector(-512, 0, 100));
    const FNativeHandler Console = FPawnNativeCall::Named("intAPlayerPawnexecConsoleCommand");
    ASSERT_NE(Console, nullptr);
    const auto Run = [&](const char* Command) {
        return std::string(*Natives.Call<FString>(Player, Console, FScriptAssembler().StringConst(Command)));
    };
    EXPECT_EQ(Run("AXIS aBaseX"), "");

    auto* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    Map.Level->Engine->Client = Client;
    Client->Init(Map.Level->Engine);
    UViewport* Viewport = Client->NewViewport(NAME_None);
    ASSERT_NE(Viewport->Input, nullptr);
    Player->Player = Viewport;
    EXPECT_EQ(Run("AXIS aBaseX"), "Bad Axis command") << "the viewport's input answers";
    EXPECT_EQ(Run("NOSUCHCOMMAND"), "");
}

// A local player's input takes the bindings of the template user ini again.
PHYSICS_TEST(AiNativesUtil, ResetKeyboardCopiesTheTemplateBindingsForALocalPlayer)
{
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
    auto* Player = Map.Spawn<ARecordingPlayerPawn>(FVector(-512, 0, 100));
    FFileTestFolder Folder;
    WriteFileBytes(Folder / "DefUser.ini", "[Engine.Input]\r\nF1=Jump\r\n");
    ASSERT_EQ(chdir(Folder.Path().c_str()), 0);
    GConfig->SetString("Engine.Input", "F1", "Fire", "User");
    const auto Reset = [&] {
        Natives.Call(Player, FPawnNativeCall::Numbered(ENGINE_NATIVE_APlayerPawn_ResetKeyboard), FScriptAssembler());
    };
    Reset();
    EXPECT_STREQ(GConfig->GetStr("Engine.Input", "F1", "User"), "Fire") << "no player";

    auto* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    Client->Init(Map.Level->Engine);
    Player->Player = Client->NewViewport(NAME_None);
    Reset();
    EXPECT_STREQ(GConfig->GetStr("Engine.Input", "F1", "User"), "Jump");
}

// The options of section "DefaultPlayer" of the user ini, and the last URL's.
PHYSICS_TEST(AiNativesUtil, DefaultAndLastURLOptions)
{
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
    auto* Player = Map.Spawn<ARecordingPlayerPawn>(FVector(-512, 0, 100));
    auto* Engine = static_cast<UGameEngine*>(Map.Level->Engine);
    GConfig->SetString("DefaultPlayer", "Name", "Jonas", "User");
    GConfig->SetString("DefaultPlayer", "Team", "1", "User");
    const FNativeHandler DefaultURL = FPawnNativeCall::Named("intAPlayerPawnexecGetDefaultURL");
    const auto Default = [&](const char* Option) {
        return std::string(*Natives.Call<FString>(Player, DefaultURL, FScriptAssembler().StringConst(Option)));
    };
    EXPECT_EQ(Default("Name"), "Jonas");
    EXPECT_EQ(Default("team"), "1") << "keys ignore case";
    EXPECT_EQ(Default("Skin"), "");

    const auto Update = [&](const char* Option, const char* Value, bool bSave) {
        FScriptAssembler Code;
        Code.StringConst(Option).StringConst(Value);
        bSave ? Code.True() : Code.False();
        Natives.Call(Player, FPawnNativeCall::Numbered(ENGINE_NATIVE_APlayerPawn_UpdateURL), Code);
    };
    Engine->LastURL.Map = "Somewhere.vxm";
    Update("Name", "Ida", false);
    Update("Class", "Game.Hero", false);
    Update("NAME", "Eva", false);
    Update("Team", "2", true);
    EXPECT_STREQ(Engine->LastURL.GetOption("Name=", ""), "Eva") << "the same key is replaced";
    EXPECT_STREQ(Engine->LastURL.GetOption("Class=", ""), "Game.Hero");
    EXPECT_EQ(Default("Name"), "Jonas") << "not saved";
    EXPECT_EQ(Default("Team"), "2") << "saved as the default";
    EXPECT_EQ(std::string(*Natives.Call<FString>(Player, FPawnNativeCall::Numbered(ENGINE_NATIVE_AActor_GetURLMap),
                                                 FScriptAssembler())),
              "Somewhere.vxm");
}

// UpdateURL needs a game engine; the failed cast is fatal.
PHYSICS_TEST(AiNativesUtil, UpdateURLOutsideAGameEngineIsFatal)
{
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
    auto* Player = Map.Spawn<ARecordingPlayerPawn>(FVector(-512, 0, 100));
    const auto Update = [&] {
        return FatalErrorOf([&] {
            Natives.Call(Player, FPawnNativeCall::Numbered(ENGINE_NATIVE_APlayerPawn_UpdateURL),
                         FScriptAssembler().StringConst("Name").StringConst("X").False());
        });
    };
    UEngine* Other = MakePlainEngine();
    Map.Level->Engine = Other;
    EXPECT_EQ(Update(), std::string("Cast of ") + Other->GetQualifiedName() + " to GameEngine failed");
    Map.Level->Engine = nullptr;
    EXPECT_EQ(Update(), "Cast of NULL to GameEngine failed");
}

PHYSICS_TEST(AiNativesUtil, GetEntryLevelGivesTheEntryLevelsInfoAndAssertsItsWay)
{
    FPhysicsLevel Map(Game, PillarMap());
    auto* Entry = MakeFixtureObject<ULevel>("EntryLevel");
    auto* EntryInfo = MakeFixtureObject<ALevelInfo>("EntryInfo");
    Entry->Actors.AddItem(EntryInfo);
    FPawnNativeCall Natives;
    auto* Player = Map.Spawn<ARecordingPlayerPawn>(FVector(-512, 0, 100));
    const FNativeHandler EntryLevel = FPawnNativeCall::Named("intAPlayerPawnexecGetEntryLevel");
    const auto Run = [&] { return Natives.Call<ALevelInfo*>(Player, EntryLevel, FScriptAssembler()); };
    const auto Failure = [&](int32_t Line, const char* Expr) {
        return std::string("Assertion failed: ") + Expr + " [File:VoPawn] [Line: " + std::to_string(Line) + "]";
    };
    auto* Engine = static_cast<UGameEngine*>(Map.Level->Engine);
    EXPECT_EQ(FatalErrorOf(Run), Failure(192, "((UGameEngine*)(XLevel->Engine))->GEntry"));
    Engine->GEntry = Entry;
    EXPECT_EQ(Run(), EntryInfo);
    Map.Level->Engine = MakePlainEngine();
    EXPECT_EQ(FatalErrorOf(Run), Failure(191, "(UGameEngine*)(XLevel->Engine)"));
    Map.Level->Engine = nullptr;
    EXPECT_EQ(FatalErrorOf(Run), Failure(190, "XLevel->Engine"));
    ULevel* Level = Player->XLevel;
    Player->XLevel = nullptr;
    EXPECT_EQ(FatalErrorOf(Run), Failure(189, "XLevel"));
    Player->XLevel = Level;
    Map.Level->Engine = Engine;
}

// Map folders beside System, listed through Paths entries as the ini writes them.
struct FMapFolders
{
    FFileTestFolder Root;
    std::filesystem::path System = Root / "System";

    FMapFolders()
    {
        for (const char* Folder : {"System", "MapsA", "MapsB"})
            std::filesystem::create_directories(Root / Folder);
        for (const char* File : {"MapsA/A1.vxm", "MapsA/a2.vxm", "MapsA/B1.vxm", "MapsA/A9.txt", "MapsB/A2.VXM",
                                 "MapsB/A3.vxm"})
            WriteFileBytes(Root / File, "map");
        EXPECT_EQ(chdir(System.c_str()), 0);
        FTravelURL::DefaultMapExt = "vxm";
        GSys->Paths.Empty();
        for (const char* Path : {"..\\MapsA\\*.vxm", "..\\System\\*.u", "..\\MapsB\\*.vxm"})
            GSys->Paths.AddItem(FString(Path));
    }
};

struct FMapNameCase
{
    const char* Prefix;
    const char* Current;
    int32_t Direction;
    const char* Expected;
};

PHYSICS_TEST(AiNativesUtil, GetMapNameStepsThroughTheMapFilesOfEveryPathWrappingBothWays)
{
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
    for (const FMapNameCase& Case : Cases)
    {
        FScriptAssembler Code;
        Code.StringConst(Case.Prefix).StringConst(Case.Current).IntConst(Case.Direction);
        const FString Found =
            Natives.Call<FString>(Map.Info, FPawnNativeCall::Numbered(ENGINE_NATIVE_AActor_GetMapName), Code);
        EXPECT_STREQ(*Found, Case.Expected) << Case.Prefix << " " << Case.Current << " " << Case.Direction;
    }
}

// The listing's pattern has room for 255 characters: a path whose pattern would pass it is
// skipped, however many maps its folder holds. The same deep folder of maps is named by a path
// of 254 characters (with the prefix "A" a pattern of 255) and by one of 255.
PHYSICS_TEST(AiNativesUtil, GetMapNameSkipsAPathWhosePatternIsTooLong)
{
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
    FMapFolders Folders;
    std::filesystem::path Folder = Folders.Root / "Deep";
    std::string Tail = "Deep";
    for (const char Letter : {'a', 'b', 'c', 'd'})
    {
        Folder /= std::string(50, Letter);
        Tail += "\\" + std::string(50, Letter);
    }
    Tail += "\\*.vxm";
    std::filesystem::create_directories(Folder);
    WriteFileBytes(Folder / "A5.vxm", "map");
    // Steps up and into "." (two characters each), then a doubled separator for an odd length.
    const auto PathOf = [&](size_t Length) {
        std::string Path = "..\\";
        while (Path.size() + Tail.size() + 2 <= Length)
            Path += ".\\";
        if (Path.size() + Tail.size() < Length)
            Path += "\\";
        EXPECT_EQ(Path.size() + Tail.size(), Length);
        return FString((Path + Tail).c_str());
    };
    const auto After = [&](const char* Current) {
        return std::string(*Natives.Call<FString>(Map.Info, FPawnNativeCall::Numbered(ENGINE_NATIVE_AActor_GetMapName),
                                                  FScriptAssembler().StringConst("A").StringConst(Current).IntConst(1)));
    };
    GSys->Paths.AddItem(PathOf(254));
    EXPECT_EQ(After("A3.vxm"), "A5.vxm");
    GSys->Paths(GSys->Paths.Num() - 1) = PathOf(255);
    EXPECT_EQ(After("A3.vxm"), "A1.vxm") << "the deep folder is skipped";
}

// The public objects as the localisation files list them, for the current language.
void SetPublicObjects(std::vector<FPublicObjectEntry> Entries)
{
    UObject::CachePublicObjects(0);
    GPublicObjects.Empty();
    for (const FPublicObjectEntry& Entry : Entries)
        GPublicObjects.AddItem(Entry);
}

PHYSICS_TEST(AiNativesUtil, GetNextIntListsThePublicSubclassesInOrder)
{
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
    SetPublicObjects({{"Game.Deathmatch", "Class", "Engine.GameInfo", "Every one for himself", ""},
                      {"Game.Skin1", "Texture", "", "A skin", ""},
                      {"Game.Coop", "class", "engine.gameinfo", "Together", ""},
                      {"Game.Hud", "Class", "Engine.HUD", "Not a game", ""}});
    const FNativeHandler Next = FPawnNativeCall::Named("intAActorexecGetNextInt");
    const FNativeHandler NextDesc = FPawnNativeCall::Named("intAActorexecGetNextIntDesc");
    const std::vector<std::pair<int32_t, const char*>> Cases = {
        {0, "Game.Deathmatch"}, {1, "Game.Coop"}, {2, ""}, {-1, ""}};
    for (const auto& [Index, Expected] : Cases)
    {
        const FString Name = Natives.Call<FString>(Map.Info, Next,
                                                   FScriptAssembler().StringConst("GameInfo").IntConst(Index));
        EXPECT_STREQ(*Name, Expected) << Index;
        Natives.String(Natives.Entry) = "stale";
        Natives.String(Natives.Description) = "stale";
        Natives.Call(Map.Info, NextDesc,
                     FScriptAssembler().StringConst("GameInfo").IntConst(Index).Local(Natives.Entry).Local(
                         Natives.Description));
        EXPECT_STREQ(*Natives.String(Natives.Entry), Expected) << Index;
    }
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

struct FSkinCase
{
    const char* Prefix;
    const char* Current;
    int32_t Direction;
    const char* Expected;
    const char* Description;
};

PHYSICS_TEST(AiNativesUtil, GetNextSkinStepsThroughTheSkinsOfAPrefix)
{
    FPhysicsLevel Map(Game, PillarMap());
    FPawnNativeCall Natives;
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
    for (const FSkinCase& Case : Cases)
    {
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
