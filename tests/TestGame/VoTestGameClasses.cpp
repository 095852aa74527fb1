#include "VoTestGameClasses.h"

#include "CoreGlobals.h"
#include "VoClassRegistration.h"
#include "VoInit.h"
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
