// The Engine package's natives: their numbers beside the base object class's, their binding
// when Engine.u loads, and calls through the number table.
#include <gtest/gtest.h>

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
struct FListedNative
{
    const char* Class;
    const char* Name;
    int32_t Number;
    UClass* (*Owner)();
};

#define VO_LISTED_NATIVE(TClass, Name, Number, State) FListedNative{#TClass, #Name, Number, &TClass::StaticClass},
constexpr FListedNative EngineNatives[] = {VO_ENGINE_NATIVES(VO_LISTED_NATIVE)};
#undef VO_LISTED_NATIVE

TEST(EngineNatives, NumbersAreInTheTableAndDisjointFromEachOtherAndTheCores)
{
    std::map<int32_t, std::string> Owners;
#define VO_CORE_NUMBER(Name, Number)                                                                           \
    if ((Number) >= 0)                                                                                         \
        Owners[Number] = "Core " #Name;
    VO_OBJECT_NATIVES(VO_CORE_NUMBER)
#undef VO_CORE_NUMBER
    const size_t CoreCount = Owners.size();
    for (const FListedNative& Native : EngineNatives)
    {
        if (Native.Number < 0)
            continue;
        EXPECT_LT(Native.Number, EX_Max) << Native.Name;
        const auto [Where, Added] = Owners.emplace(Native.Number, std::string(Native.Class) + " " + Native.Name);
        EXPECT_TRUE(Added) << Native.Name << " reuses " << Native.Number << " of " << Where->second;
    }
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
            const std::string Symbol = std::string("int") + Native.Class + "exec" + Native.Name;
            auto* Exported = static_cast<FNativeHandler*>(
                FindNativeExport(static_cast<UPackage*>(Class->GetOuter()), Symbol.c_str(), 1));
            ASSERT_NE(Exported, nullptr) << Symbol;
            if (Native.Number >= 0)
            {
                EXPECT_EQ(Function->iNative, Native.Number) << Symbol;
                EXPECT_EQ(GNatives[Native.Number], *Exported) << Symbol;
            }
            else
                EXPECT_EQ(Function->Func, *Exported) << Symbol;
        }
        EXPECT_EQ(GNativeDuplicate, 0);
    });
}

// A native not built yet stops the script with a fatal error that names it; the numbers above
// 255 are reached through the extended-call token (the highest, 844 to 846, by the save list's
// tests, which call them by number).
TEST(EngineNatives, AnExtendedCallReachesTheHighestNumbersAndAStubNamesItself)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        FScriptBuilder Builder(UObject::GetTransientPackage());
        UClass* Host = Builder.Class("NativeCaller");
        UFunction* Run = Builder.Function(Host, "Run");
        Builder.Finish(Run, FScriptAssembler());
        Builder.LinkClass(Host);
        UObject* Caller = Builder.Object(Host, "Caller");
        const std::map<int32_t, std::string> Highest = {{480, "UCanvas::execDrawPortal"},
                                                        {471, "UCanvas::execDrawClippedActor"},
                                                        {467, "UCanvas::execDrawActor"}};
        for (const auto& [Number, Handler] : Highest)
        {
            FScriptAssembler Code;
            Code.Native(Number).EndParms().Nothing().InstallInto(Run);
            if (Number >= 256)
            {
                EXPECT_EQ(Run->Script(0), EX_ExtendedNative + Number / 256) << Number;
            }
            FFrame Stack(Caller, Run, Run->Script.GetData(), nullptr);
            const std::string Error = FatalErrorOf([&] { Stack.Step(Caller, nullptr); });
            EXPECT_NE(Error.find("Native " + Handler + " is not built yet"), std::string::npos) << Error;
        }
    });
}
}
