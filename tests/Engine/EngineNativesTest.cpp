// The Engine package's natives: their numbers beside the base object class's, their binding
// when Engine.u loads, and calls through the number table.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "FixtureGameSupport.h"
#include "ScriptAssembler.h"
#include "VoClientClasses.h"
#include "VoEffectClasses.h"
#include "VoEngineNatives.h"
#include "VoGameplayClasses.h"
#include "VoInfoClasses.h"
#include "VoItemClasses.h"
#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"
#include "VoResourceClasses.h"
#include "VoZoneClasses.h"
#include "VoNativeTable.h"

namespace
{
// One row of the native list. Owner is a function pointer rather than a class, so the table can be
// constexpr and StaticClass runs only when a test calls it.
struct FListedNative
{
    const char* Class;
    const char* Name;
    int32_t Number;
    UClass* (*Owner)();
};

// Value and Operands are dropped. The trailing comma turns the expanded list into the array's
// initialisers.
#define VO_LISTED_NATIVE(TClass, Name, Number, Value, Operands) FListedNative{#TClass, #Name, Number, &TClass::StaticClass},
constexpr FListedNative EngineNatives[] = {VO_ENGINE_NATIVES(VO_LISTED_NATIVE)};
#undef VO_LISTED_NATIVE

TEST(EngineNatives, NumbersAreInTheTableAndDisjointFromEachOtherAndTheCores)
{
    // Keyed by number, so a second holder of a number collides, and ordered, so lower_bound can
    // find the first number from 256 up.
    std::map<int32_t, std::string> Owners;
#define VO_CORE_NUMBER(Name, Number)                                                                           \
    if ((Number) >= 0)                                                                                         \
        Owners[Number] = "Core " #Name;
    VO_OBJECT_NATIVES(VO_CORE_NUMBER)
#undef VO_CORE_NUMBER
    const size_t CoreCount = Owners.size();
    for (const FListedNative& Native : EngineNatives)
    {
        // A negative number marks a native that is bound by name; it takes no slot.
        if (Native.Number < 0)
            continue;
        EXPECT_LT(Native.Number, EX_Max) << Native.Name;
        // When the number is taken, emplace leaves the old entry and returns it, so the message
        // below names the earlier holder.
        const auto [Where, Added] = Owners.emplace(Native.Number, std::string(Native.Class) + " " + Native.Name);
        EXPECT_TRUE(Added) << Native.Name << " reuses " << Native.Number << " of " << Where->second;
    }
    // Only numbers that were added raise the size, so a reused number would leave this difference
    // short of the constant.
    EXPECT_EQ(Owners.size() - CoreCount, size_t(ENGINE_NUMBERED_NATIVE_COUNT));
    // Only Error is called with a one-byte token.
    EXPECT_EQ(Owners.lower_bound(256)->first, 256);
    EXPECT_EQ(Owners[233], "AActor Error");
}

TEST(EngineNatives, EngineBindsEveryNativeByNumberOrByName)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        for (const FListedNative& Native : EngineNatives)
        {
            UClass* Class = Native.Owner();
            auto* Function = Cast<UFunction>(UObject::FindObject(UFunction::StaticClass(), Class, Native.Name));
            ASSERT_NE(Function, nullptr) << Native.Class << "." << Native.Name;
            // The class name keeps its prefix letter: AActor's Error gives intAActorexecError.
            const std::string Symbol = std::string("int") + Native.Class + "exec" + Native.Name;
            auto* Exported = static_cast<FNativeHandler*>(
                FindNativeExport(static_cast<UPackage*>(Class->GetOuter()), Symbol.c_str(), 1));
            ASSERT_NE(Exported, nullptr) << Symbol;
            // A numbered native is reached through its slot in GNatives, any other through the
            // function's own Func; both must hold the handler that the export record points to.
            if (Native.Number >= 0)
            {
                EXPECT_EQ(Function->iNative, Native.Number) << Symbol;
                EXPECT_EQ(GNatives[Native.Number], *Exported) << Symbol;
            }
            else
                EXPECT_EQ(Function->Func, *Exported) << Symbol;
        }
        // Reuse does not stop a registration and becomes fatal only at the subsystem tick, so the
        // duplicate mark is read here directly.
        EXPECT_EQ(GNativeDuplicate, 0);
    });
}

// The numbers above 255 are reached through the extended-call token: the highest canvas
// natives run from a script call, read their arguments and draw nothing on a canvas without a
// viewport (the highest of all, 844 to 846, by the save list's tests, which call them by number).
TEST(EngineNatives, AnExtendedCallReachesTheHighestNumbers)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        FScriptBuilder Builder(UObject::GetTransientPackage());
        UClass* Host = Builder.Class("NativeCaller");
        UFunction* Run = Builder.Function(Host, "Run");
        // Run starts with an empty script; each case below installs its own code into it.
        Builder.Finish(Run, FScriptAssembler());
        Builder.LinkClass(Host);
        UObject* Canvas = Builder.Object(UCanvas::StaticClass(), "Canvas", false);
        using FArguments = std::function<void(FScriptAssembler&)>;
        // The operands stand in the order the native reads them, so a change to a native's
        // parameters must be repeated here.
        const std::map<int32_t, FArguments> Highest = {
            {480,
             [](FScriptAssembler& A) {
                 A.IntConst(0).IntConst(0).IntConst(10).IntConst(10).NoObject().VectorConst(0, 0, 0);
                 A.RotationConst(0, 0, 0);
             }},
            {471, [](FScriptAssembler& A) { A.NoObject().False().IntConst(10).IntConst(10).IntConst(0).IntConst(0); }},
            {467, [](FScriptAssembler& A) { A.NoObject().False().False(); }}};
        for (const auto& [Number, Arguments] : Highest)
        {
            FScriptAssembler Code;
            Code.Native(Number);
            Arguments(Code);
            Code.EndParms().Nothing().InstallInto(Run);
            // The division drops the remainder: 480, 471 and 467 all give 1, so each call opens
            // with EX_ExtendedNative + 1.
            EXPECT_EQ(Run->Script(0), EX_ExtendedNative + Number / 256) << Number;
            // Canvas is the object the code runs on, although Run belongs to another class.
            FFrame Stack(Canvas, Run, Run->Script.GetData(), nullptr);
            EXPECT_EQ(FatalErrorOf([&] { Stack.Step(Canvas, nullptr); }), "") << Number;
            // One step must consume the call, its operands and the end of the parameters, and stop
            // at the closing Nothing, the last byte. A native that read an operand too few or too
            // many would stop elsewhere.
            EXPECT_EQ(Stack.Code, Run->Script.GetData() + Run->Script.Num() - 1) << Number;
        }
    });
}
}
