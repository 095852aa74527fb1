// Script packages: a file loaded whole with LoadPackage as a server's download is, over the
// imported Core.u and Engine.u (PackageLoadSupport.h), then an object made of each concrete
// class it brings and every function of the package's own that script runs called on it, as
// the game's events call them. The package's own objects come with the state frames they were
// saved with, as a saved game's or a map's do: each is called by name (the call looks in its
// state first) and its state code runs a few statements, as an actor's tick runs it. What the load trusts lies outside the code it verifies: the
// property tags and values of defaults, object references, function flags and native numbers,
// states and their functions, replication condition offsets. A damaged package must be a load
// error (or load and run), never a crash, a wild access or a fatal error.
//
// The mutator aims there: beside libFuzzer's own mutations it overwrites a little-endian word
// with a value those fields hold (a native's number, a function's or property's flags, a
// small offset, an object index), so that a package stays readable and its damage reaches the
// steps after the tables. The seeds are packages the fixture tools and the sample game write,
// and packages whose script a load once trusted.
#include "FuzzSupport.h"
#include "PackageLoadSupport.h"

#include <cstring>
#include <string>

#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoClass.h"
#include "VoLinker.h"
#include "VoObjBas.h"
#include "VoProp.h"
#include "VoScript.h"
#include "VoScriptEntry.h"

namespace
{
// The parameter block of a call: every parameter zeroed (None, 0, empty), as an event that
// names none of them sends.
constexpr int32_t MAX_PARMS = 1024;

// What a call's return value or out parameters left, freed as the caller frees it.
void FreeParms(UFunction* Function, uint8_t* Parms)
{
    for (UField* Parm = Function->Children; Parm; Parm = Parm->Next)
    {
        auto* Property = Cast<UProperty>(Parm);
        if (Property && (Property->PropertyFlags & CPF_Parm))
            Property->DestroyValue(Parms + Property->Offset);
    }
}

// Calls Function on Object, as an event that names none of its parameters, when script runs
// it: the package's own, whose code the load verified.
void CallIfScript(UObject* Object, UFunction* Function)
{
    if (!Function || Function->Func != &UObject::ExecScriptFunction || Function->ParmsSize > MAX_PARMS ||
        (Function->FunctionFlags & FUNC_Native))
        return;
    alignas(16) uint8_t Parms[MAX_PARMS] = {};
    Object->CallEvent(Function, Parms);
    FreeParms(Function, Parms);
}

// Calls each function of the object's class and of its states that script runs.
void RunFunctions(UObject* Made)
{
    UClass* Class = Made->GetClass();
    auto RunAll = [Made](UStruct* Scope) {
        for (UField* Field = Scope->Children; Field; Field = Field->Next)
            CallIfScript(Made, Cast<UFunction>(Field));
    };
    RunAll(Class);
    for (UField* Field = Class->Children; Field; Field = Field->Next)
    {
        if (auto* State = Cast<UState>(Field))
            RunAll(State);
    }
}

// The statements of state code an object runs for one input: a few, as one tick runs them.
constexpr int32_t STATE_STATEMENTS = 8;

// A loaded object with its saved state frame: every function its class declares, called by
// name as events are (the version its current state holds first), then its state code from
// where the frame stands, statement by statement until it stops or waits. Actors are left to
// the map target: their code runs within a level.
void RunLoadedObject(UObject* Object)
{
    if (!Object->GetStateFrame() || Object->IsA(AActor::StaticClass()) || Object->IsA(UField::StaticClass()))
        return;
    for (UField* Field = Object->GetClass()->Children; Field; Field = Field->Next)
        CallIfScript(Object, Cast<UFunction>(Field) ? Object->FindFunction(Field->GetFName()) : nullptr);
    const FScriptEntry Entry;
    FStateFrame* Frame = Object->GetStateFrame();
    for (int32_t i = 0; i < STATE_STATEMENTS && Frame && Frame->Code && !Frame->LatentAction; i++)
    {
        RunStateStatement(*Frame);
        Frame = Object->GetStateFrame();
    }
}

void RunLoadedObjects(UObject* Package)
{
    for (TObjectIterator<UObject> It; It; ++It)
    {
        if (It->GetOuter() == Package && !(It->GetFlags() & RF_NeedLoad))
            RunLoadedObject(*It);
    }
}

// Values that the trusted fields hold: natives' numbers (the int +, string concatenation, an
// extended one), function flags (native, net, final), property flags (net, out, optional,
// return), offsets and indices.
constexpr uint32_t TRUSTED_VALUES[] = {146,   112,    0x400, 0x40,  0x420, 0x20, 0x100, 0x180, 0x10, 0x80,
                                       0x0,   0x1,    0x2,   0x4,   0xFF,  0xFFFF, 400, 0x7FFF, 0xFFFFFFFF, 3};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    LoadImportedPackages();
    LetGoOfInputReaders(); // so that a replay's first input meets what its others meet
    return 0;
}

// libFuzzer's own mutations; the replay driver has none and never mutates.
extern "C" __attribute__((weak)) size_t LLVMFuzzerMutate(uint8_t* Data, size_t Size, size_t MaxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* Data, size_t Size, size_t MaxSize, unsigned int Seed)
{
    if (Size < 8 || Seed % 3 == 0)
        return LLVMFuzzerMutate ? LLVMFuzzerMutate(Data, Size, MaxSize) : Size;
    const uint32_t Value = TRUSTED_VALUES[(Seed / 3) % (sizeof(TRUSTED_VALUES) / sizeof(TRUSTED_VALUES[0]))];
    const size_t At = (Seed / 64) % (Size - 3);
    const size_t Width = (Seed & 0x20) ? 2 : 4;
    std::memcpy(Data + At, &Value, Width);
    return Size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const int32_t InBatch = UncollectedInputCount();
    const std::string Name = InBatch ? "Fuzzed" + std::to_string(InBatch) : "Fuzzed";
    ServeFuzzFile((Name + ".u").c_str(), Data, Size);
    const UBOOL WasScriptable = GIsScriptable;
    GIsScriptable = 1;
    UObject::ResetScriptLimits();
    if (UObject* Package = UObject::LoadPackage(nullptr, Name.c_str(), LOAD_NoWarnDevice))
    {
        RunLoadedObjects(Package);
        ConstructObjectsOfClasses(Package, &RunFunctions);
    }
    GIsScriptable = WasScriptable;
    LetGoOfInputReaders();
    CollectGarbageInTurn(Data, Size);
    return 0;
}
