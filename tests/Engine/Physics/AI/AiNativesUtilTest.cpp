// The pawn and player utility natives on a physics map: the level's pawn list, console commands,
// the game engine's URL and the player's default options, and the entry level.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "../../FixtureActorSupport.h"
#include "FileTestSupport.h"
#include "../PawnNativeCall.h"
#include "../PhysicsMapSupport.h"
#include "VoClientClasses.h"
#include "VoConfig.h"
#include "VoEngine.h"
#include "VoTestHostClasses.h"
#include "VoTestRecorderClasses.h"

namespace
{
// Names are copied in link order from the head. Limit bounds the walk, so a list linked into a
// loop gives at most 8 names and does not hang the test; a result of exactly Limit names may
// therefore be cut short.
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
    // The class gets its constructor and is linked before Builder.Object makes an instance of it.
    Builder.LinkClass(Class);
    return static_cast<UEngine*>(Builder.Object(Class, "AnEngine", false));
}

// The native gets an empty parameter list and its result is dropped, so this suits only natives
// that take no arguments.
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
    // Each add makes the pawn the new head, so adding A, B, C reads back as C, B, A.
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
    // B still points at A although nothing links to B any more. The second removal below must
    // therefore go by the list itself, where B is not found, and not by B's leftover link.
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
    // The list runs A, B, A and so on without a null end, and Outsider is not on it, so a search
    // for Outsider can stop only by noticing the loop.
    Map.Info->PawnList = A;
    A->nextPawn = B;
    B->nextPawn = A;
    const std::string Warning = std::string("The pawn list of ") + Map.Info->GetName() + " is a loop";
    // RemovePawn has to run first: once AddPawn has made Outsider the head, a removal would find
    // it there and would not walk the loop.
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
    // The text is copied into a std::string in the same statement, so nothing points into the
    // returned FString afterwards.
    const auto Run = [&](const char* Command) {
        return std::string(*Natives.Call<FString>(Player, Console, FScriptAssembler().StringConst(Command)));
    };
    // Player->Player is still null here, so the command has nowhere to go and the result is empty.
    EXPECT_EQ(Run("AXIS aBaseX"), "");

    auto* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    Map.Level->Engine->Client = Client;
    Client->Init(Map.Level->Engine);
    UViewport* Viewport = Client->NewViewport(NAME_None);
    ASSERT_NE(Viewport->Input, nullptr);
    // The pawn and the viewport are linked both ways, the pawn to its viewport here and the
    // viewport to its pawn on the next line.
    Player->Player = Viewport;
    Viewport->Actor = Player;
    EXPECT_EQ(Run("AXIS aNoSuchAxis"), "Bad Axis command") << "the viewport's input answers";
    // A command that nobody knows gives an empty string, unlike a known command with a bad
    // argument, which gives the error text above.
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
    // The working directory moves to the folder so that a relative DefUser.ini means the file just
    // written.
    ASSERT_EQ(chdir(Folder.Path().c_str()), 0);
    // The current binding starts out different from the template's Jump, so the value alone tells
    // whether a reset copied anything.
    GConfig->SetString("Engine.Input", "F1", "Fire", "User");
    const auto Reset = [&] {
        Natives.Call(Player, FPawnNativeCall::Numbered(ENGINE_NATIVE_APlayerPawn_ResetKeyboard), FScriptAssembler());
    };
    Reset();
    EXPECT_STREQ(GConfig->GetStr("Engine.Input", "F1", "User"), "Fire") << "no player";

    auto* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    Client->Init(Map.Level->Engine);
    // Only the pawn's own link to a viewport is set; that is enough for the second reset to
    // replace Fire by Jump.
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
    // The key was stored as "Team" and is asked for as "team".
    EXPECT_EQ(Default("team"), "1") << "keys ignore case";
    EXPECT_EQ(Default("Skin"), "");

    const auto Update = [&](const char* Option, const char* Value, bool bSave) {
        FScriptAssembler Code;
        Code.StringConst(Option).StringConst(Value);
        // The save flag is the third script argument and has to follow the option and its value.
        bSave ? Code.True() : Code.False();
        Natives.Call(Player, FPawnNativeCall::Numbered(ENGINE_NATIVE_APlayerPawn_UpdateURL), Code);
    };
    // The map name is set before the updates and read back through GetURLMap at the end, which
    // shows that changing options leaves it alone.
    Engine->LastURL.Map = "Somewhere.vxm";
    Update("Name", "Ida", false);
    Update("Class", "Game.Hero", false);
    Update("NAME", "Eva", false);
    // This is the only update that saves. Team goes from 1 to 2 in the user ini, while Name
    // becomes Ida and then Eva in LastURL alone and stays Jonas in the ini.
    Update("Team", "2", true);
    // GetOption is given the key together with its equals sign, and a fallback value as the second
    // argument.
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
        // The fatal error is caught and its text returned, so one lambda serves both engines
        // below.
        return FatalErrorOf([&] {
            Natives.Call(Player, FPawnNativeCall::Numbered(ENGINE_NATIVE_APlayerPawn_UpdateURL),
                         FScriptAssembler().StringConst("Name").StringConst("X").False());
        });
    };
    UEngine* Other = MakePlainEngine();
    Map.Level->Engine = Other;
    EXPECT_EQ(Update(), std::string("Cast of ") + Other->GetQualifiedName() + " to GameEngine failed");
    Map.Level->Engine = nullptr;
    // A null engine does not pass through the cast as null: it fails like a wrong class, with NULL
    // in place of the object's name.
    EXPECT_EQ(Update(), "Cast of NULL to GameEngine failed");
}

PHYSICS_TEST(AiNativesUtil, GetEntryLevelGivesTheEntryLevelsInfoAndAssertsItsWay)
{
    FPhysicsLevel Map(Game, PillarMap());
    auto* Entry = MakeFixtureObject<ULevel>("EntryLevel");
    auto* EntryInfo = MakeFixtureObject<ALevelInfo>("EntryInfo");
    // The native's answer is taken from the entry level's actor list, so the info has to be on it,
    // here as the one actor added.
    Entry->Actors.AddItem(EntryInfo);
    FPawnNativeCall Natives;
    auto* Player = Map.Spawn<ARecordingPlayerPawn>(FVector(-512, 0, 100));
    const FNativeHandler EntryLevel = FPawnNativeCall::Named("intAPlayerPawnexecGetEntryLevel");
    const auto Run = [&] { return Natives.Call<ALevelInfo*>(Player, EntryLevel, FScriptAssembler()); };
    // The expected text holds the line number and the exact expression of each assertion, so a
    // change to either in the native has to be made here too.
    const auto Failure = [&](int32_t Line, const char* Expr) {
        return std::string("Assertion failed: ") + Expr + " [File:VoPawn] [Line: " + std::to_string(Line) + "]";
    };
    auto* Engine = static_cast<UGameEngine*>(Map.Level->Engine);
    // The assertions run in the order XLevel, Engine, cast, GEntry, at 189 to 192. The test breaks
    // them from the last to the first, so that each failure is reached with the earlier checks
    // passing.
    EXPECT_EQ(FatalErrorOf(Run), Failure(192, "((UGameEngine*)(XLevel->Engine))->GEntry"));
    Engine->GEntry = Entry;
    EXPECT_EQ(Run(), EntryInfo);
    Map.Level->Engine = MakePlainEngine();
    // The engine is not null here, so the check at 190 passes and the cast is what fails.
    EXPECT_EQ(FatalErrorOf(Run), Failure(191, "(UGameEngine*)(XLevel->Engine)"));
    Map.Level->Engine = nullptr;
    EXPECT_EQ(FatalErrorOf(Run), Failure(190, "XLevel->Engine"));
    ULevel* Level = Player->XLevel;
    Player->XLevel = nullptr;
    // Engine is null as well by now, yet the failure names XLevel, because that is checked before
    // anything is read through it.
    EXPECT_EQ(FatalErrorOf(Run), Failure(189, "XLevel"));
    Player->XLevel = Level;
    // The level and the game engine are both put back before Map goes out of scope.
    Map.Level->Engine = Engine;
}
}
