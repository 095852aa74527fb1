// The native table, the addressing state and the script counters.
#include "VoScript.h"

#include "CoreGlobals.h"

// Zero-initialised before any static initialiser runs, so registrations from every file work
// whatever the order of initialisation.
constinit FNativeHandler GNatives[EX_Max] = {};
constinit int32_t GNativeDuplicate = 0;
constinit UProperty* GProperty = nullptr;
constinit uint8_t* GPropertyAddress = nullptr;
constinit int32_t GScriptCallDepth = 0;
constinit int32_t GScriptJumpCount = 0;
constinit int32_t GScriptEntryDepth = 0;
constinit int32_t GScriptTimeCycles = 0;
constinit bool GScriptTimeGathered = false;

namespace
{
constinit bool GNativesFilled = false;
}

uint8_t RegisterNativeNumber(int32_t Number, FNativeHandler Handler)
{
    // The first call fills the table before anything is stored; filling it later would wipe
    // handlers already registered. A Number of -1 does this much and no more.
    if (!GNativesFilled)
    {
        GNativesFilled = true;
        for (FNativeHandler& Entry : GNatives)
            Entry = &UndefinedNative;
    }
    if (Number == -1)
        return 0;
    if (Number < 0 || Number >= EX_Max)
    {
        GNativeDuplicate = Number;
        return 0;
    }
    // A number registered twice is noted, yet the later handler still replaces the earlier one.
    if (GNatives[Number] != &UndefinedNative)
        GNativeDuplicate = Number;
    GNatives[Number] = Handler;
    return 0;
}

void UndefinedNative(UObject*, FFrame& Stack, void*)
{
    // The handler runs with Code already past its token, so the token is the byte before.
    Stack.Fatalf("Unknown code token %02X", Stack.Code[-1]);
}

void UObject::ResetScriptLimits()
{
    // RunScriptBody lowers the depth only on its normal way out.
    GScriptJumpCount = 0;
    GScriptCallDepth = 0;
}

void FFrame::ReportCodeOutOfRange(int32_t Offset)
{
    Fatalf("Code offset %i outside the script (%i bytes)", Offset, Node->Script.Num());
}
