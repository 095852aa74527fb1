// The fixture packages in a new process: Core.u, Engine.u and TestGame.u as the fixture tool
// wrote them load and bind, every class passes the layout check, and each broken variant
// stops the load with its fatal error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "CompiledInOnlySupport.h"
#include "CoreGlobals.h"
#include "FixtureGameSupport.h"
#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoItemClasses.h"
#include "VoLinker.h"
#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"
#include "VoScript.h"
#include "VoPackage.h"
#include "VoPlatform.h"
#include "VoRegistration.h"
#include "VoTestGameClasses.h"
#include "VoText.h"

namespace
{
// Each property of the schema lies where the loaded script class put it; bools by word and mask.
void ExpectScriptLayout(const FClassSchema& Schema)
{
    UClass* Class = Schema.StaticClass();
    EXPECT_EQ(Class->GetPropertiesSize(), Schema.NativeSize) << Class->GetName();
    for (int32_t i = 0; i < Schema.Count; i++)
    {
        const FPropertySchema& Native = Schema.Properties[i];
        UProperty* Script = Class->FindPropertyByName(Native.Name);
        ASSERT_NE(Script, nullptr) << Class->GetName() << "." << Native.Name;
        EXPECT_EQ(Script->GetOuter(), Class) << Native.Name;
        if (Native.Kind == EScriptKind::Bool)
        {
            const FBoolBit Bit = BoolBit(Schema, Native);
            EXPECT_EQ(Script->Offset, Bit.Offset) << Class->GetName() << "." << Native.Name;
            EXPECT_EQ(static_cast<UBoolProperty*>(Script)->BitMask, Bit.Mask) << Class->GetName() << "." << Native.Name;
        }
        else
            EXPECT_EQ(static_cast<uint32_t>(Script->Offset), Native.Offset) << Class->GetName() << "." << Native.Name;
    }
}

TEST(FixturePackages, EngineLoadsBoundAndEveryClassMatchesItsNativeLayout)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        EXPECT_TRUE(Game.Run.Logged("Bound to Engine.dll"));
        for (int32_t i = 0; i < GEngineClassCount; i++)
        {
            EXPECT_FALSE(GEngineClassSchemas[i].StaticClass()->GetFlags() & RF_NeedLoad);
            if (!IsCompiledInOnly(GEngineClassSchemas[i].StaticClass()))
                ExpectScriptLayout(GEngineClassSchemas[i]);
        }
    });
}

// As a game's own Engine package: every event that native code sends by name is there, on the
// class it is sent to, with the parameter record the sender passes; a declaration alone probes
// nothing, and a class or state probes the probe events that it and its supers define, as a
// script compiler leaves it (the arena's shots and trigger).
TEST(FixturePackages, EngineDeclaresTheEventsTheEngineSendsAndProbesThem)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("SampleGame"), "");
        const std::pair<UClass*, const char*> Sent[] = {
            {AActor::StaticClass(), "EncroachingOn"},     {AActor::StaticClass(), "EncroachedBy"},
            {AActor::StaticClass(), "Bump2"},             {AActor::StaticClass(), "PostTouch"},
            {AActor::StaticClass(), "EndedRotation"},     {AActor::StaticClass(), "SpecialHandling"},
            {APawn::StaticClass(), "AlterDestination"},   {APawn::StaticClass(), "LongFall"},
            {APawn::StaticClass(), "UpdateHeadAnimation"}, {APawn::StaticClass(), "HearNoise"},
            {ANavigationPoint::StaticClass(), "SpecialCost"}, {AInventory::StaticClass(), "BotDesireability"},
        };
        const auto Declares = [](UClass* Class, const char* Event) {
            for (UStruct* Struct = Class; Struct; Struct = Struct->GetSuperStruct())
                if (UObject::FindObject(UFunction::StaticClass(), Struct, Event))
                    return true;
            return false;
        };
        for (const auto& [Class, Event] : Sent)
            EXPECT_TRUE(Declares(Class, Event)) << Class->GetName() << "." << Event;
        for (int32_t i = 0; i < GEngineFunctionCount; i++)
        {
            const FFunctionSchema& Schema = GEngineFunctionSchemas[i];
            if (Schema.Flags & FUNC_Native)
                continue;
            UClass* Owner = Schema.Owner();
            auto* Event = static_cast<UFunction*>(UObject::FindObject(UFunction::StaticClass(), Owner, Schema.Name));
            ASSERT_NE(Event, nullptr) << Owner->GetName() << "." << Schema.Name;
            // The sender's record holds the parameters and at most its tail padding (an empty
            // record still takes a byte in C++).
            const int32_t Record = Schema.Parms.Count ? Schema.Parms.NativeSize : 0;
            EXPECT_LE(Event->ParmsSize, Record) << Owner->GetName() << "." << Schema.Name;
            EXPECT_GT(Event->ParmsSize + 8, Record) << Owner->GetName() << "." << Schema.Name;
            // A declaration alone probes nothing: every node would be a special one.
            if (IsProbeName(Event->GetFName()))
            {
                EXPECT_FALSE((Owner->ProbeMask >> (Event->GetFName().GetIndex() - PROBE_NAME_FIRST)) & 1)
                    << Owner->GetName() << " probes " << Schema.Name;
            }
        }
        const auto Probes = [](const char* Class, const char* State, EName Probe) {
            auto* Owner = static_cast<UStruct*>(UObject::FindObject(UClass::StaticClass(), OUTER_ANY, Class));
            auto* Found = static_cast<UState*>(UObject::FindObject(UState::StaticClass(), Owner, State));
            return Found && ((Found->ProbeMask >> (Probe - PROBE_NAME_FIRST)) & 1);
        };
        for (EName Probe : {NAME_HitWall, NAME_Touch, NAME_Timer})
            EXPECT_TRUE(Probes("ArenaShot", "Flying", Probe)) << Probe;
        EXPECT_TRUE(Probes("ArenaTrigger", "Waiting", NAME_Touch));
        EXPECT_TRUE(Probes("ArenaTrigger", "Occupied", NAME_UnTouch));
        EXPECT_FALSE(Probes("ArenaTrigger", "Waiting", NAME_UnTouch));

    });
}

TEST(FixturePackages, TestGameBindsItsNativesAndKeepsItsDefaults)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("TestGame"), "");
        EXPECT_TRUE(Game.Run.Logged("Bound to TestGame.dll"));
#define VO_EXPECT_SCHEMA(TClass, ...) ExpectScriptLayout(MakeClassSchema<TClass>());
        VO_TESTGAME_CLASSES(VO_EXPECT_SCHEMA)
#undef VO_EXPECT_SCHEMA
        UClass* Layout = UTestLayout::StaticClass();
        UObject* Object = UObject::ConstructObject(Layout, UObject::GetTransientPackage(), FName("Probe"), 0,
                                                   nullptr, GError);
        auto* Probe = static_cast<UTestLayout*>(Object);
        EXPECT_EQ(Probe->Count, 7);
        EXPECT_EQ(Probe->Scale, 1.5f);
        EXPECT_STREQ(*Probe->Text, "seven");
        EXPECT_EQ(Probe->Label, FName("Seventh"));
        auto* Mode = static_cast<UByteProperty*>(Layout->FindPropertyByName("Mode"));
        ASSERT_NE(Mode->Enum, nullptr);
        EXPECT_EQ(Mode->Enum->Names(Probe->Mode), FName("Blink"));

        UFunction* Twice = Object->FindFunctionOrFail(FName("Twice"));
        auto* Exported = static_cast<FNativeHandler*>(
            FindNativeExport(static_cast<UPackage*>(Layout->GetOuter()), "intUTestLayoutexecTwice", 1));
        ASSERT_NE(Exported, nullptr);
        EXPECT_EQ(Twice->Func, *Exported);
        EXPECT_EQ(Twice->ParmsSize, sizeof(FTestTwiceParms));
        EXPECT_EQ(Twice->ReturnValueOffset, offsetof(FTestTwiceParms, ReturnValue));
        FTestPokedParms Poked{3};
        Object->CallEvent(Object->FindFunctionOrFail(FName("Poked")), &Poked);
        EXPECT_EQ(Poked.Times, 3);
    });
}

TEST(FixturePackages, SlotsWidenOnlyNativeIntegersAndDerivedClassesStartOnTheRoundedOffset)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("TestGame"), "");
        UProperty* Scale = UTestLayout::StaticClass()->FindPropertyByName("Scale");
        UProperty* Pair = UTestLayout::StaticClass()->FindPropertyByName("Pair");
        EXPECT_EQ(Scale->Offset % 8, 0);
        EXPECT_EQ(Pair->Offset, Scale->Offset + 8);
        EXPECT_EQ(Pair->ElementSize, 4);
        EXPECT_EQ(Pair->ArrayDim, 2);
        EXPECT_EQ(Pair->Alignment, 8);
        auto* Plain = static_cast<UClass*>(UObject::FindObjectOrFail(UClass::StaticClass(), OUTER_ANY, "TestPlain"));
        EXPECT_EQ(Plain->FindPropertyByName("Pair")->ElementSize, 4);
        EXPECT_EQ(UTestBase::StaticClass()->FindPropertyByName("BaseValue")->Offset, 72);
        EXPECT_EQ(UTestChild::StaticClass()->FindPropertyByName("ChildValue")->Offset, 80);
    });
}

// TestCase's table is registered in lower case after a stale one in the class's own spelling
// whose offsets are swapped: the load passes only if the first match, without case, counts.
TEST(FixturePackages, TheFirstTableMatchingWithoutCaseCounts)
{
    const FCppOffsetTable* First = GCppOffsetTables;
    while (First && appStricmp(First->ClassName, "TestCase") != 0)
        First = First->Next;
    ASSERT_NE(First, nullptr);
    EXPECT_STREQ(First->ClassName, "testcase");
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        EXPECT_EQ(Game.Load("TestGame"), "");
        EXPECT_EQ(UTestCase::StaticClass()->FindPropertyByName("First")->Offset, 72);
    });
}

struct FBrokenVariant
{
    const char* Variant;
    const char* Error;
};

class BrokenFixture : public testing::TestWithParam<FBrokenVariant>
{
};

// A compiled-in class's file that lays the class out otherwise than its compiled code is
// outside input: a load error naming the file and the class, never the end of the program.
TEST_P(BrokenFixture, StopsTheLoadWithItsError)
{
    RunInFreshProcess([] {
        FFixtureGame Game(GetParam().Variant);
        GIsStarted = 1; // the load error's text is localised from here on
        std::string Error;
        const std::string Fatal = FatalErrorOf([&Error] {
            try
            {
                UObject::LoadPackage(nullptr, "TestGame", LOAD_Throw | LOAD_NoWarnDevice);
            }
            catch (const char* Text)
            {
                Error = Text;
            }
        });
        EXPECT_EQ(Fatal, "");
        EXPECT_NE(Error.find(GetParam().Error), std::string::npos) << Error;
        EXPECT_NE(Error.find("TestGame.u"), std::string::npos) << Error;
    });
}

INSTANTIATE_TEST_SUITE_P(
    FixturePackages, BrokenFixture,
    testing::Values(FBrokenVariant{"Break-size", "TestGame.TestChild: script lays it out in 96 bytes, C++ in 88"},
                    FBrokenVariant{"Break-missing", "TestGame.TestCase: script has no variable Second"},
                    FBrokenVariant{"Break-inherited", "TestGame.TestChild: script has no variable ChildValue"},
                    FBrokenVariant{"Break-offset", "TestGame.TestCase: First is at 76 in script, 72 in C++"},
                    FBrokenVariant{"Break-slot", "TestGame.TestLayout.Pair: Script slot TestLayout.Pair: 8 bytes for 3 elements"}),
    [](const testing::TestParamInfo<FBrokenVariant>& Info) { return std::string(Info.param.Variant + 6); });
}
