/*
 * Registers the test package's classes, offset tables and native signatures while the program's
 * statics are initialised, and implements the natives that the package's script calls. Most
 * natives are small probes: they read the level's clock, move or reseed their actor, or log a line
 * starting with "Harness" for a run to be compared by. Login picks or spawns the player's pawn,
 * and the test engine counts frames and asks for the exit.
 */
#include "VoTestGameClasses.h"

#include "VoTestLinkClasses.h"

#include <cstring>
#include <vector>

#include "CoreGlobals.h"
#include "VoClassRegistration.h"
#include "VoInit.h"
#include "VoLevel.h"
#include "VoNativeSignature.h"
#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"
#include "VoStack.h"
#include "VoZoneClasses.h"
#include "VoScript.h"

char GTestGamePackage[] = "TestGame";

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
namespace
{
// The two members are swapped on purpose, so a layout check that used this table would see wrong
// offsets.
constexpr FCppOffsetEntry StaleCaseOffsets[] = {{"First", offsetof(UTestCase, Second)},
                                                {"Second", offsetof(UTestCase, First)}};
constexpr FCppOffsetEntry CaseOffsets[] = {{"First", offsetof(UTestCase, First)},
                                           {"Second", offsetof(UTestCase, Second)}};
FCppOffsetTable StaleCaseTable;
FCppOffsetTable CaseTable;
// Statics of one source file are initialised from top to bottom, so the stale table is registered
// before the right one. The case depends on that order.
const FCppOffsetTable* const StaleCaseRecord = RegisterCppOffsets(&StaleCaseTable, "TestCase", StaleCaseOffsets, 2);
const FCppOffsetTable* const CaseRecord = RegisterCppOffsets(&CaseTable, "testcase", CaseOffsets, 2);

// A slot record for a class that script declares without native code: never applied.
FScriptSlotSize PlainPairSlot;
const FScriptSlotSize* const PlainPairRecord = RegisterScriptSlotSize(&PlainPairSlot, "TestPlain", "Pair", 8, 8);
}
#pragma GCC diagnostic pop

// Puts the package in front of each list entry's arguments, so that a class added to either list
// is registered without a change here.
#define VO_IMPLEMENT_TESTGAME_CLASS(...) VO_IMPLEMENT_CLASS(GTestGamePackage, __VA_ARGS__)
VO_TESTGAME_CLASSES(VO_IMPLEMENT_TESTGAME_CLASS)
VO_TESTGAME_LINK_CLASSES(VO_IMPLEMENT_TESTGAME_CLASS)

namespace
{
// What the natives that the test game's script calls read from its code and write; the
// recording natives read the records their events declare, and only the one below is called
// by script.
constexpr FNativeSignature TestGameSignatures[] = {
    {"TestLayout", "Twice", -1, "i", "i"},         {"TestMover", "StepForward", -1, "-", ""},
    {"TestSplineCamera", "LevelTime", -1, "f", ""}, {"TestGhostWaker", "NoteNode", -1, "-", "o<Actor>"},
    {"TestSaver", "SaveGame", -1, "-", ""},         {"TestSparks", "TickSeconds", -1, "f", ""},
    {"TestSparks", "CountDownBurst", -1, "-", ""},  {"TestChainSpark", "TickSeconds", -1, "f", ""},
    {"TestWeather", "TickSeconds", -1, "f", ""},    {"TestWeather", "ReseedWeather", -1, "-", ""},
    {"TestWeather", "ReportSetUp", -1, "-", ""},    {"TestWeather", "ReportTick", -1, "-", ""},
    {"TestReplica", "Exchange", -1, "-", ""},       {"TestTalkInput", "TickSeconds", -1, "f", ""},
    {"TestKiller", "KillVictim", -1, "-", ""},
    // A script's call of a recorded event: its record's parameters, read from the code.
    {"RecordingActor", "HitWall", -1, "-", "vo<Actor>"},
};
// The count follows from the array's size, so a new row needs no other change.
const bool TestGameSignaturesRegistered = RegisterNativeSignatures(
    TestGameSignatures, static_cast<int32_t>(sizeof(TestGameSignatures) / sizeof(TestGameSignatures[0])));
}

VO_IMPLEMENT_NATIVE("TestGame", UTestLayout, Twice, -1)
{
    // Parameters are read from the script's code in declared order and closed by P_FINISH; the
    // reads must agree with the "i" in this native's signature row.
    P_GET_INT(A);
    P_FINISH;
    *static_cast<int32_t*>(Result) = 2 * A;
}

namespace
{
// The level's first player pawn; with bUnpossessed, its first that no player has.
APlayerPawn* ReturningPawn(ULevel* Level, bool bUnpossessed = false)
{
    // Without bUnpossessed a pawn that has a player is accepted too; with it, such pawns are
    // passed over and the search goes on.
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
        if (auto* Pawn = Cast<APlayerPawn>(Level->Actors(i)); Pawn && !(bUnpossessed && Pawn->Player))
            return Pawn;
    return nullptr;
}

AActor* FirstPlayerStart(ULevel* Level)
{
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
        if (Level->Actors(i) && Level->Actors(i)->IsA(APlayerStart::StaticClass()))
            return Level->Actors(i);
    return nullptr;
}
}

VO_IMPLEMENT_NATIVE("TestGame", ATestGameInfo, Login, -1)
{
    // The parameters are used in place as a record in the frame's locals, not read from script
    // code, so Login has no signature row and no P_FINISH.
    auto& Parms = *reinterpret_cast<FGameLoginParms*>(Stack.Locals);
    auto* Game = static_cast<ATestGameInfo*>(Context);
    APlayerPawn* Pawn = nullptr;
    // The tests run in this order, so "?Refuse" wins over "?Return". A refusal leaves Pawn null,
    // and that null is the result.
    if (appStrstr(*Parms.Options, "?Refuse"))
        Parms.Error = "Refused by the test game";
    else if (appStrstr(*Parms.Options, "?Return"))
        Pawn = ReturningPawn(Game->XLevel);
    else
    {
        // A loaded saved game holds the pawn its player saved with: the player comes back to it,
        // rather than leaving it behind for the next save to keep beside a new one.
        if (appStrstr(*Parms.Options, "?load"))
            Pawn = ReturningPawn(Game->XLevel, true);
        AActor* Start = FirstPlayerStart(Game->XLevel);
        // Reached with a pawn only when "?load" found one without a player; otherwise a new one is
        // spawned. The cast is unchecked, so SpawnClass must be a player pawn class.
        if (!Pawn)
            Pawn = static_cast<APlayerPawn*>(Game->XLevel->SpawnActor(Parms.SpawnClass, NAME_None, nullptr, nullptr,
                                                                      Start ? Start->Location : FVector(),
                                                                      Start ? Start->Rotation : FRotator()));
    }
    *static_cast<APlayerPawn**>(Result) = Pawn;
}

VO_IMPLEMENT_NATIVE("TestGame", ATestMover, StepForward, -1)
{
    P_FINISH;
    auto* Mover = static_cast<ATestMover*>(Context);
    // Scaled by the tick's length, so the speed doesn't depend on the frame rate: a tick of 0.25
    // seconds moves it 2 units.
    const FVector Step(TEST_MOVER_SPEED * Mover->Level->DeltaTime, 0.0f, 0.0f);
    Mover->XLevel->FarMoveActor(Mover, Mover->Location + Step);
}

VO_IMPLEMENT_NATIVE("TestGame", ATestSplineCamera, LevelTime, -1)
{
    P_FINISH;
    *static_cast<float*>(Result) = static_cast<ATestSplineCamera*>(Context)->Level->TimeSeconds;
}

VO_IMPLEMENT_NATIVE("TestGame", ATestGhostWaker, NoteNode, -1)
{
    P_GET_OBJECT(AActor, Node);
    P_FINISH;
    GLog->Logf("Harness node: %s", Node ? Node->GetName() : "None");
}

VO_IMPLEMENT_NATIVE("TestGame", ATestSaver, SaveGame, -1)
{
    P_FINISH;
    auto* Saver = static_cast<ATestSaver*>(Context);
    Saver->XLevel->Engine->Exec("SAVEGAME Anim", *GLog);
}

namespace
{
// The seconds the level gives its actors this tick.
void TickSeconds(UObject* Context, FFrame& Stack, void* Result)
{
    // Needs nothing beyond AActor, so one body serves natives of unrelated effect classes; each
    // class still has its own native, as binding goes by class and name.
    P_FINISH;
    *static_cast<float*>(Result) = static_cast<AActor*>(Context)->Level->DeltaTime;
}

uint32_t BitsOf(float Value)
{
    uint32_t Bits = 0;
    std::memcpy(&Bits, &Value, sizeof(Bits));
    return Bits;
}

// The drops of the weather's pool in use, newest first.
std::vector<const UZETH_MultiMesh*> DropsInUse(const AActor* Weather)
{
    // The walk starts after the pool's head, which is not counted, and stops at the first free
    // entry, so drops in use must stand ahead of the free ones.
    std::vector<const UZETH_MultiMesh*> Drops;
    for (const UZETH_DllObject* Each = Weather->MultiMesh ? Weather->MultiMesh->Next : nullptr; Each && !Each->bFree;
         Each = Each->Next)
        Drops.push_back(static_cast<const UZETH_MultiMesh*>(Each));
    return Drops;
}
}

VO_IMPLEMENT_NATIVE("TestGame", ATestSparks, TickSeconds, -1)
{
    TickSeconds(Context, Stack, Result);
}

VO_IMPLEMENT_NATIVE("TestGame", ATestChainSpark, TickSeconds, -1)
{
    TickSeconds(Context, Stack, Result);
}

VO_IMPLEMENT_NATIVE("TestGame", ATestWeather, TickSeconds, -1)
{
    TickSeconds(Context, Stack, Result);
}

VO_IMPLEMENT_NATIVE("TestGame", ATestSparks, CountDownBurst, -1)
{
    P_FINISH;
    auto* Sparks = static_cast<ATestSparks*>(Context);
    Sparks->BurstDelay -= Sparks->Level->DeltaTime;
}

VO_IMPLEMENT_NATIVE("TestGame", ATestWeather, ReseedWeather, -1)
{
    P_FINISH;
    // The count goes up after its use: the first call seeds 7000, the next 7001. A model must
    // reseed in the same steps to draw the same numbers.
    appRandSeed(TEST_WEATHER_SEED + static_cast<ATestWeather*>(Context)->Ticks++);
}

VO_IMPLEMENT_NATIVE("TestGame", ATestWeather, ReportSetUp, -1)
{
    P_FINISH;
    auto* Weather = static_cast<ATestWeather*>(Context);
    const std::vector<const UZETH_MultiMesh*> Drops = DropsInUse(Weather);
    FString Line = FString::Printf("Harness weather set-up: %08x %08x %08x %i", BitsOf(Weather->Location.X),
                                   BitsOf(Weather->Location.Y), BitsOf(Weather->Location.Z),
                                   static_cast<int32_t>(Drops.size()));
    // The list is newest first, so counting back from its end logs the oldest drops first: of 12
    // drops, indices 11 down to 2. The size test comes before the read and covers a pool with
    // fewer than ten.
    for (size_t i = 0; i < 10 && i < Drops.size(); i++)
        Line += *FString::Printf(" %08x", BitsOf(Drops[Drops.size() - 1 - i]->LifeSpan));
    GLog->Log(*Line);
}

VO_IMPLEMENT_NATIVE("TestGame", ATestWeather, ReportTick, -1)
{
    P_FINISH;
    auto* Weather = static_cast<ATestWeather*>(Context);
    GLog->Logf("Harness weather tick: %08x %i", BitsOf(Weather->Level->DeltaTime),
               static_cast<int32_t>(DropsInUse(Weather).size()));
}

void UTestEngine::Init()
{
    // The base class's Init is not called, nor its Tick below, so this engine does only what is
    // written here.
    GLog->Log("TestEngine initialized");
    if (ExitInInit)
        appRequestExit(0);
}

void UTestEngine::Tick(float DeltaTime)
{
    GLog->Logf("TestEngine tick %i: %f", FramesRun, DeltaTime);
    // The old count is compared, so FramesToRun 0 asks for the exit in the first tick and 2 in the
    // third, which is logged as tick 2.
    if (FramesRun++ >= FramesToRun)
        appRequestExit(0);
}
