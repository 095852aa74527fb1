#include "VoTestGameClasses.h"

#include "CoreGlobals.h"
#include "VoClassRegistration.h"
#include "VoInit.h"
#include "VoLevel.h"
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
constexpr FCppOffsetEntry StaleCaseOffsets[] = {{"First", offsetof(UTestCase, Second)},
                                                {"Second", offsetof(UTestCase, First)}};
constexpr FCppOffsetEntry CaseOffsets[] = {{"First", offsetof(UTestCase, First)},
                                           {"Second", offsetof(UTestCase, Second)}};
FCppOffsetTable StaleCaseTable;
FCppOffsetTable CaseTable;
const FCppOffsetTable* const StaleCaseRecord = RegisterCppOffsets(&StaleCaseTable, "TestCase", StaleCaseOffsets, 2);
const FCppOffsetTable* const CaseRecord = RegisterCppOffsets(&CaseTable, "testcase", CaseOffsets, 2);

// A slot record for a class that script declares without native code: never applied.
FScriptSlotSize PlainPairSlot;
const FScriptSlotSize* const PlainPairRecord = RegisterScriptSlotSize(&PlainPairSlot, "TestPlain", "Pair", 8, 8);
}
#pragma GCC diagnostic pop

#define VO_IMPLEMENT_TESTGAME_CLASS(...) VO_IMPLEMENT_CLASS(GTestGamePackage, __VA_ARGS__)
VO_TESTGAME_CLASSES(VO_IMPLEMENT_TESTGAME_CLASS)

VO_IMPLEMENT_NATIVE("TestGame", UTestLayout, Twice, -1)
{
    P_GET_INT(A);
    P_FINISH;
    *static_cast<int32_t*>(Result) = 2 * A;
}

namespace
{
APlayerPawn* ReturningPawn(ULevel* Level)
{
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
        if (auto* Pawn = Cast<APlayerPawn>(Level->Actors(i)))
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
    auto& Parms = *reinterpret_cast<FGameLoginParms*>(Stack.Locals);
    auto* Game = static_cast<ATestGameInfo*>(Context);
    APlayerPawn* Pawn = nullptr;
    if (appStrstr(*Parms.Options, "?Refuse"))
        Parms.Error = "Refused by the test game";
    else if (appStrstr(*Parms.Options, "?Return"))
        Pawn = ReturningPawn(Game->XLevel);
    else
    {
        AActor* Start = FirstPlayerStart(Game->XLevel);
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

void UTestEngine::Init()
{
    GLog->Log("TestEngine initialized");
    if (ExitInInit)
        appRequestExit(0);
}

void UTestEngine::Tick(float DeltaTime)
{
    GLog->Logf("TestEngine tick %i: %f", FramesRun, DeltaTime);
    if (FramesRun++ >= FramesToRun)
        appRequestExit(0);
}
