// The settings that the engine classes' static constructors declare, the server commandlet's
// switches, and the classes whose static constructors are empty ones of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixtureGameSupport.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoNetClasses.h"
#include "VoProp.h"
#include "VoServerCommandlet.h"

namespace
{
// Compares the settings that the engine classes declare with the layout of the native classes and
// with the values an ini gives them. ExpectSettings checks the declared properties against a
// table, while BoolSetting and DefaultValueAt read raw values out of a class's default object, so
// the type and offset they are given must fit the field. Some tests need nothing but the started
// object system; those about ini values load the Engine package of a fixture game and call
// LoadConfig on the default object before they read anything.
struct FExpectedSetting
{
    const char* Name;
    UClass* Type;
};

// The class's own config properties, in field order, each of category Settings.
void ExpectSettings(UClass* Class, const std::vector<FExpectedSetting>& Expected)
{
    std::vector<UProperty*> Own;
    // Children holds the fields this class declares, not the inherited ones. That is why
    // UGameEngine is expected to show just ServerActors and ServerPackages, although it also has
    // the three settings of UEngine.
    for (UField* Field = Class->Children; Field; Field = Field->Next)
    {
        auto* Property = Cast<UProperty>(Field);
        // Fields that are not properties come out of the cast as null, and properties without the
        // config flag are passed over, so neither kind upsets the count.
        if (Property && (Property->PropertyFlags & CPF_Config))
            Own.push_back(Property);
    }
    // The sizes must agree before the loop below, which uses one index for both lists.
    ASSERT_EQ(Own.size(), Expected.size()) << Class->GetName();
    for (size_t i = 0; i < Expected.size(); i++)
    {
        UProperty* Property = Own[i];
        EXPECT_STREQ(Property->GetName(), Expected[i].Name);
        EXPECT_EQ(Property->GetClass(), Expected[i].Type) << Expected[i].Name;
        EXPECT_STREQ(*Property->Category, "Settings") << Expected[i].Name;
        // An array setting consists of two properties, the array and an inner one that describes
        // its elements. The inner one is checked down to its name, so it has to be created as a
        // string property called StrProperty0.
        if (auto* Array = Cast<UArrayProperty>(Property))
        {
            ASSERT_NE(Array->Inner, nullptr) << Expected[i].Name;
            EXPECT_EQ(Array->Inner->GetClass(), UStrProperty::StaticClass()) << Expected[i].Name;
            EXPECT_STREQ(Array->Inner->GetName(), "StrProperty0") << Expected[i].Name;
        }
    }
}

// A bool setting of a default object, read through its property.
bool BoolSetting(UClass* Class, const char* Name)
{
    auto* Property = static_cast<UBoolProperty*>(Class->FindPropertyByName(Name));
    // A bool takes one bit of a 32-bit word, so the whole word is read and masked: with a mask of
    // 1, a word of 3 reads as true and a word of 2 as false. Name must be a bool property that the
    // class declares or inherits, as the result of the lookup is used unchecked.
    return (DefaultValueAt<uint32_t>(Class->GetDefaultObject(), Property->Offset) & Property->BitMask) != 0;
}

// Searches by exact name and returns null when there is no match. The result points into Schema,
// so it is good only as long as Schema lives.
const FPropertySchema* SchemaProperty(const FClassSchema& Schema, const char* Name)
{
    for (int32_t i = 0; i < Schema.Count; i++)
    {
        if (std::string(Schema.Properties[i].Name) == Name)
            return &Schema.Properties[i];
    }
    return nullptr;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
TEST(EngineSettings, StaticConstructorsDeclareTheSettingsAtTheirNativeOffsets)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        // No package is loaded in this test, so the properties found below are those the native
        // classes declared themselves.
        UObject::InitObjectSubsystem();
        ExpectSettings(UEngine::StaticClass(), {{"CacheSizeMegs", UIntProperty::StaticClass()},
                                                {"UseSound", UBoolProperty::StaticClass()},
                                                {"PerformanceAlarms", UBoolProperty::StaticClass()}});
        ExpectSettings(UGameEngine::StaticClass(), {{"ServerActors", UArrayProperty::StaticClass()},
                                                    {"ServerPackages", UArrayProperty::StaticClass()}});
        // Each bool is bit 0 of the word that the native class gives it.
        constexpr FClassSchema Schema = MakeClassSchema<UEngine>();
        for (const char* Name : {"UseSound", "PerformanceAlarms"})
        {
            auto* Bool = static_cast<UBoolProperty*>(UEngine::StaticClass()->FindPropertyByName(Name));
            // The expected place is worked out from the native class and not from the property, so
            // a setting declared over the wrong word is noticed. Both bools use mask 1, which
            // leaves the offset to tell them apart.
            const FBoolBit Native = BoolBit(Schema, *SchemaProperty(Schema, Name));
            EXPECT_EQ(Bool->Offset, Native.Offset) << Name;
            EXPECT_EQ(Bool->BitMask, Native.Mask) << Name;
            EXPECT_EQ(Bool->BitMask, 1u) << Name;
        }
        EXPECT_EQ(UEngine::StaticClass()->FindPropertyByName("CacheSizeMegs")->Offset,
                  int32_t(offsetof(UEngine, CacheSizeMegs)));
        EXPECT_EQ(UGameEngine::StaticClass()->FindPropertyByName("ServerActors")->Offset,
                  int32_t(offsetof(UGameEngine, ServerActors)));
        EXPECT_EQ(UGameEngine::StaticClass()->FindPropertyByName("ServerPackages")->Offset,
                  int32_t(offsetof(UGameEngine, ServerPackages)));
    });
}

TEST(EngineSettings, TheServerCommandletSetsAndClearsItsSwitches)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        UObject* Defaults = UServerCommandlet::StaticClass()->GetDefaultObject();
        // The mask 0x1F keeps the five lowest switches and ignores the rest of the word. 0x13 is
        // 10011 in binary: bits 0, 1 and 4 must be set, and bits 2 and 3 must be clear.
        EXPECT_EQ(DefaultValueAt<uint32_t>(Defaults, offsetof(UCommandlet, Switches)) & 0x1F, 0x13u);
    });
}

// An empty static constructor of the class's own still differs from the super class's.
TEST(EngineSettings, InputAndDemoConnectionHaveEmptyStaticConstructorsOfTheirOwn)
{
    for (UClass* Class : {UInput::StaticClass(), UDemoRecConnection::StaticClass()})
    {
        EXPECT_NE(Class->ClassStaticConstructor, &UObject::StaticConstructor) << Class->GetName();
        EXPECT_NE(Class->ClassStaticConstructor, Class->GetSuperClass()->ClassStaticConstructor) << Class->GetName();
    }
}

// Loading Engine.u keeps the declared settings, and their values come from the ini sections
// of the classes.
TEST(EngineSettings, LoadedEngineClassesReadTheirSettingsFromTheIni)
{
    RunInFreshProcess([] {
        // The section is that of UGameEngine even for settings declared in UEngine, because it is
        // UGameEngine's default object that gets loaded. A repeated key adds an element each time,
        // so the two ServerPackages lines become elements 0 and 1 in that order.
        FFixtureGame Game("Game", "[Engine.GameEngine]\r\nCacheSizeMegs=12\r\nUseSound=False\r\n"
                                  "PerformanceAlarms=True\r\nServerPackages=First\r\nServerPackages=Second\r\n");
        ASSERT_EQ(Game.Load("Engine"), "");
        ExpectSettings(UEngine::StaticClass(), {{"CacheSizeMegs", UIntProperty::StaticClass()},
                                                {"UseSound", UBoolProperty::StaticClass()},
                                                {"PerformanceAlarms", UBoolProperty::StaticClass()}});
        UClass* Class = UGameEngine::StaticClass();
        UObject* Defaults = Class->GetDefaultObject();
        Defaults->LoadConfig();
        EXPECT_EQ(DefaultValueAt<int32_t>(Defaults, offsetof(UGameEngine, CacheSizeMegs)), 12);
        EXPECT_FALSE(BoolSetting(Class, "UseSound"));
        EXPECT_TRUE(BoolSetting(Class, "PerformanceAlarms"));
        const auto& Packages = DefaultValueAt<TArray<FString>>(Defaults, offsetof(UGameEngine, ServerPackages));
        ASSERT_EQ(Packages.Num(), 2);
        EXPECT_STREQ(*Packages(0), "First");
        EXPECT_STREQ(*Packages(1), "Second");
        // ServerActors has no key in the ini, so its array stays empty.
        EXPECT_EQ(DefaultValueAt<TArray<FString>>(Defaults, offsetof(UGameEngine, ServerActors)).Num(), 0);
    });
}

// The engine's values come from its class, and its command table is the subsystem's own: the
// class constructor keeps only the bytes that script values occupy.
TEST(EngineSettings, AConstructedEngineKeepsItsSettingsAndItsCommandTable)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game", "[Engine.GameEngine]\r\nCacheSizeMegs=12\r\n");
        ASSERT_EQ(Game.Load("Engine"), "");
        // The default object is filled before the engine is constructed, because the new engine
        // takes its 12 from there.
        UGameEngine::StaticClass()->GetDefaultObject()->LoadConfig();
        auto* Engine = static_cast<UGameEngine*>(UObject::ConstructObject(
            UGameEngine::StaticClass(), UObject::GetTransientPackage(), FName("Engine"), 0, nullptr, GError));
        EXPECT_EQ(Engine->CacheSizeMegs, 12);
        // Calling through FExec uses the command table of that base part of the object. If
        // construction copied the default object's bytes over it, this call could not be relied on
        // to reach the engine's own Exec.
        FExec* Commands = Engine;
        EXPECT_FALSE(Commands->Exec("NOSUCHCOMMAND", *GNull));
    });
}
#pragma GCC diagnostic pop
}
