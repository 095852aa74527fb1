/*
 * Runs object console commands and checks the result. The OBJ, GET and SET commands go through
 * UObject::ExecObjectCommand, script functions through ExecScriptCommand of an object. A test
 * looks at the return value (1 for handled), at the text left in an output device, and for script
 * calls at the global GSay, which native bodies fill in. Where a class has properties, they are
 * added and linked before objects are made, since values are reached by offset.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ConfigTestSupport.h"
#include "CoreGlobals.h"
#include "FStringOutputDevice.h"
#include "PropertyTestSupport.h"
#include "VoStack.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace
{

// The commands mark and visit every object: the flags of the objects that were there before
// are put back afterwards.
class ObjectCommands : public FPropertyTest
{
protected:
    void SetUp() override
    {
        FPropertyTest::SetUp();
        for (FObjectIterator It; It; ++It)
            SavedFlags.emplace_back(*It, It->GetFlags());
    }

    void TearDown() override
    {
        // The saved pointers are used unchecked, so objects that were there at SetUp must outlive
        // the test body. Objects made later are not in the list.
        for (const auto& [Object, Flags] : SavedFlags)
        {
            // All bits are cleared before the saved ones are set, so a bit that a command added
            // does not stay behind.
            Object->ClearFlags(~0u);
            Object->SetFlags(Flags);
        }
        FPropertyTest::TearDown();
    }

    UBOOL Exec(const char* Command) { return UObject::ExecObjectCommand(Command, Out); }

    bool InOutput(const std::string& Line) const
    {
        return std::find(Out.Texts.begin(), Out.Texts.end(), Line) != Out.Texts.end();
    }

    FKeepingDevice Out;
    std::vector<std::pair<UObject*, uint32_t>> SavedFlags;
};

TEST_F(ObjectCommands, UnknownWordsAreLeftToOtherHandlers)
{
    // A command has to match as a whole word: OBJECTS and GETTER begin like OBJ and GET yet return
    // 0, as do a bare OBJ and the empty string.
    for (const char* Command : {"OBJ NOTHING", "OBJ", "OBJECTS LIST", "MEMORY", "GETTER x", ""})
        EXPECT_EQ(Exec(Command), 0u) << Command;
    EXPECT_TRUE(Out.Texts.empty());
}

TEST_F(ObjectCommands, ListWithoutFiltersGivesOnlyTheClassTableAndTheTotal)
{
    EXPECT_EQ(Exec("OBJ LIST"), 1u);
    ASSERT_GE(Out.Texts.size(), 5u);
    EXPECT_EQ(Out.Texts[0], "Objects:");
    EXPECT_EQ(Out.Texts[1], "");
    EXPECT_THAT(Out.Texts[2], HasSubstr("Class"));
    EXPECT_THAT(Out.Texts[2], HasSubstr("MaxBytes"));
    EXPECT_THAT(Out.Texts.back(), testing::MatchesRegex("[0-9]+ Objects \\([0-9.]+M / [0-9.]+M\\)"));
    EXPECT_FALSE(InOutput(FString::Printf("%60s %10s %10s", "Object", "NumBytes", "MaxBytes").GetData()));
    EXPECT_EQ(Log.Texts, Out.Texts); // every line goes to the log as well
}

TEST_F(ObjectCommands, ListFiltersByClassOrPackage)
{
    UClass* Gadget = MakeClass("Gadget", UObject::ClassConstructor, sizeof(UObject));
    Make(Gadget, "First");
    UPackage* Other = KeepForTest(UObject::FindOrCreatePackage(nullptr, "OtherPkg"));
    Make(Gadget, "Second", Other);
    UClass* Plain = MakeClass("Plain", UObject::ClassConstructor, sizeof(UObject));
    Make(Plain, "Loose", Other);

    // The two filters add up rather than narrow: First matches by class alone, Loose by package
    // alone, and Second by both but is counted once, which makes 3.
    EXPECT_EQ(Exec("OBJ LIST CLASS=Gadget PACKAGE=OtherPkg"), 1u);
    EXPECT_TRUE(InOutput(FString::Printf("%60s %10s %10s", "Object", "NumBytes", "MaxBytes").GetData()));
    EXPECT_TRUE(InOutput(FString::Printf("%60s % 10i % 10i", "Gadget ObjTest.First", 72, 72).GetData()));
    EXPECT_TRUE(InOutput(FString::Printf("%60s % 10i % 10i", "Gadget OtherPkg.Second", 72, 72).GetData()));
    EXPECT_TRUE(InOutput(FString::Printf("%60s % 10i % 10i", "Plain OtherPkg.Loose", 72, 72).GetData()));
    // Three objects of 72 bytes are 216 bytes, which rounds to 0.000M at three decimals.
    EXPECT_EQ(Out.Texts.back(), "3 Objects (0.000M / 0.000M)");
}

TEST_F(ObjectCommands, MarkCheckListsWhatWasMadeSinceTheMark)
{
    UClass* Gadget = MakeClass("Gadget", UObject::ClassConstructor, sizeof(UObject));
    EXPECT_EQ(Exec("OBJ MARK"), 1u);
    UObject* Made = Make(Gadget, "Later");
    // Cleared after the mark and the construction, so the exact match below sees just what
    // MARKCHECK writes.
    Log.Texts.clear();
    EXPECT_EQ(Exec("OBJ MARKCHECK"), 1u);
    EXPECT_THAT(Log.Texts, ElementsAre("Unmarked objects:", Made->GetQualifiedName()));
    EXPECT_TRUE(Out.Texts.empty());
}

TEST_F(ObjectCommands, DependenciesListReferencesThatLeaveThePackage)
{
    UClass* Linked = MakeClass("Linked", UObject::ClassConstructor, sizeof(UObject));
    auto* Ref = Add<UObjectProperty>(Linked, "Ref");
    Ref->PropertyClass = UObject::StaticClass();
    Link(Linked);
    Linked->Defaults.AddZeroed(Linked->GetPropertiesSize()); // the class itself is visited too
    UPackage* Outside = KeepForTest(UObject::FindOrCreatePackage(nullptr, "Outside"));
    UObject* Inside = Make(Linked, "Inside");
    UObject* Far = Make(Linked, "Far", Outside);
    *reinterpret_cast<UObject**>(reinterpret_cast<uint8_t*>(Inside) + Ref->Offset) = Far;

    EXPECT_EQ(Exec("OBJ DEPENDENCIES PACKAGE=ObjTest EXCLUDE0=Core"), 1u);
    EXPECT_EQ(Out.Texts[0], "Dependencies of ObjTest:");
    EXPECT_TRUE(InOutput("   Linked ObjTest.Inside references:"));
    EXPECT_TRUE(InOutput("      Linked Outside.Far"));

    // InOutput searches the lines of both runs unless the first run's are dropped, and would then
    // still find the reference.
    Out.Texts.clear();
    EXPECT_EQ(Exec("OBJ DEPENDENCIES PACKAGE=ObjTest EXCLUDE0=Core EXCLUDE1=Outside"), 1u);
    EXPECT_FALSE(InOutput("      Linked Outside.Far"));
}

// GET and SET on a configuration class of the test package, with a configuration cache.
class PropertyCommands : public ObjectCommands
{
protected:
    void SetUp() override
    {
        ObjectCommands::SetUp();
        Config.emplace();
        Tuned = MakeClass("Tuned", UObject::ClassConstructor, sizeof(UObject), nullptr, CLASS_Config);
        Tuned->ClassConfigName = NAME_System;
        Level = Add<UIntProperty>(Tuned, "Level", 1, CPF_Config);
        // Link settles the offsets and the size, AddZeroed takes that size, and InitClassDefaults
        // fills the block, so the three have to stay in this order.
        Link(Tuned);
        Tuned->Defaults.AddZeroed(Tuned->GetPropertiesSize());
        UObject::InitClassDefaults(Tuned->Defaults.GetData(), Tuned);
    }

    void TearDown() override
    {
        Config.reset();
        ObjectCommands::TearDown();
    }

    int32_t LevelOf(UObject* Object) { return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Object) + Level->Offset); }

    std::optional<FConfigFolderScope> Config;
    UClass* Tuned = nullptr;
    UIntProperty* Level = nullptr;
};

TEST_F(PropertyCommands, SetReachesObjectsDefaultsAndTheConfiguration)
{
    UObject* One = Make(Tuned, "One");
    // One SET changes the live object, the class defaults and the file. Nothing flushes the
    // configuration here, so the command itself has written Main.ini by the time it returns.
    EXPECT_EQ(Exec("SET Tuned Level 42"), 1u);
    EXPECT_EQ(LevelOf(One), 42);
    EXPECT_EQ(LevelOf(Tuned->GetDefaultObject()), 42);
    EXPECT_EQ(ReadFileBytes(Config->Folder.Path() / "Main.ini"), "[ObjTest.Tuned]\r\nLevel=42\r\n\r\n");
    EXPECT_EQ(Exec("GET ObjTest.Tuned level"), 1u);
    EXPECT_THAT(Out.Texts, ElementsAre("42"));
}

TEST_F(PropertyCommands, UnknownClassesAndPropertiesAreReportedAndHandled)
{
    EXPECT_EQ(Exec("GET NoSuchClass Level"), 1u);
    EXPECT_EQ(Exec("SET Tuned Nothing 3"), 1u);
    // Without a property name the command still counts as handled and reports an empty name, hence
    // the trailing space in the third expected text.
    EXPECT_EQ(Exec("GET Tuned"), 1u);
    EXPECT_THAT(Out.Texts, ElementsAre("Unrecognized class NoSuchClass", "Unrecognized property Nothing",
                                       "Unrecognized property "));
    EXPECT_THAT(Out.Events, ElementsAre(NAME_ExecWarning, NAME_ExecWarning, NAME_ExecWarning));
}

// A console function: its body records what it was called with.
struct FSayCall
{
    int32_t Calls = 0;
    UObject* Who = nullptr;
    // Starts at -1, so a recorded 0 from an omitted argument differs from no call at all.
    int32_t Count = -1;
    std::string Text;
};
FSayCall GSay;
// Native bodies are plain functions without access to the fixture, so RecordSay finds the
// properties of Say through globals, which SetUp sets anew for each test.
UProperty* GSayWho = nullptr;
UProperty* GSayCount = nullptr;
UProperty* GSayText = nullptr;

void RecordSay(UObject*, FFrame& Stack, void*)
{
    // The offsets belong to Say, so this body does not fit functions with other parameters; Need
    // and Quiet get CountCall instead.
    GSay.Calls++;
    GSay.Who = *reinterpret_cast<UObject**>(Stack.Locals + GSayWho->Offset);
    GSay.Count = *reinterpret_cast<int32_t*>(Stack.Locals + GSayCount->Offset);
    GSay.Text = **reinterpret_cast<FString*>(Stack.Locals + GSayText->Offset);
}

void CountCall(UObject*, FFrame&, void*)
{
    GSay.Calls++;
}

class ScriptCommands : public FPropertyTest
{
protected:
    void SetUp() override
    {
        FPropertyTest::SetUp();
        GIsScriptable = 1;
        Console = MakeClass("Console", UObject::ClassConstructor, sizeof(UObject));
        Say = MakeFunction("Say", FUNC_Exec);
        GSayWho = Add<UObjectProperty>(Say, "Who", 1, CPF_Parm);
        static_cast<UObjectProperty*>(GSayWho)->PropertyClass = Console;
        GSayCount = Add<UIntProperty>(Say, "Count", 1, CPF_Parm | CPF_OptionalParm);
        GSayText = Add<UStrProperty>(Say, "Text", 1, CPF_Parm | CPF_OptionalParm);
        Finish(Say);
        UFunction* Need = MakeFunction("Need", FUNC_Exec);
        Add<UIntProperty>(Need, "Count", 1, CPF_Parm);
        Add<UObjectProperty>(Need, "Target", 1, CPF_Parm)->PropertyClass = Console;
        Need->Func = CountCall;
        Finish(Need);
        UFunction* Quiet = MakeFunction("Quiet", 0);
        Quiet->Func = CountCall;
        Finish(Quiet);
        Link(Console);
        Speaker = Make(Console, "Speaker");
        // GSay is global and outlives a fixture, so what an earlier test recorded is wiped here.
        GSay = FSayCall();
    }

    void TearDown() override
    {
        GIsScriptable = SavedScriptable;
        FPropertyTest::TearDown();
    }

    UFunction* MakeFunction(const char* Name, uint32_t Flags)
    {
        auto* Function = static_cast<UFunction*>(Make(UFunction::StaticClass(), Name, Console));
        Function->FriendlyName = Function->GetFName();
        Function->FunctionFlags = Flags;
        Function->ReturnValueOffset = NO_OFFSET16;
        Function->Func = RecordSay;
        // Each function goes to the head of the list, so after SetUp it runs Quiet, Need, Say.
        Function->Next = Console->Children;
        Console->Children = Function;
        return Function;
    }

    void Finish(UFunction* Function)
    {
        Link(Function);
        // The whole size can serve as the parameter size because these functions have parameters
        // and no other locals.
        Function->ParmsSize = static_cast<uint16_t>(Function->PropertiesSize);
    }

    UBOOL Run(const char* Command, UObject* Executor = nullptr)
    {
        return Speaker->ExecScriptCommand(Command, Out, Executor);
    }

    UClass* Console = nullptr;
    UFunction* Say = nullptr;
    UObject* Speaker = nullptr;
    FStringOutputDevice Out;
    // Initialised when the fixture is constructed, before SetUp sets the global to 1, so it holds
    // the value to put back.
    UBOOL SavedScriptable = GIsScriptable;
};

TEST_F(ScriptCommands, OptionalParametersLeftOutAreZero)
{
    EXPECT_EQ(Run("Say 5", Speaker), 1u);
    EXPECT_EQ(GSay.Calls, 1);
    EXPECT_EQ(GSay.Who, Speaker); // the executor, without any text
    EXPECT_EQ(GSay.Count, 5);
    EXPECT_EQ(GSay.Text, "");

    // The name matches in any case, and the semicolon ends the arguments, so nothing behind it
    // reaches Text. Without one, as in the next call, Text takes the rest of the line, blanks
    // included.
    EXPECT_EQ(Run("say 7 ; the rest of the line is the text", Speaker), 1u);
    EXPECT_EQ(GSay.Count, 7);
    EXPECT_EQ(GSay.Text, "");
    EXPECT_EQ(Run("Say 7 two words", Speaker), 1u);
    EXPECT_EQ(GSay.Text, "two words");
    EXPECT_STREQ(*Out, "");
}

TEST_F(ScriptCommands, ARequiredParameterThatCannotBeReadStopsTheCall)
{
    // Returns 1 although nothing is called: the command was recognised, and the failure is told
    // through Out.
    EXPECT_EQ(Run("Need 3 NoSuchObject"), 1u);
    EXPECT_EQ(GSay.Calls, 0);
    EXPECT_STREQ(*Out, "BadProperty"); // before start-up a localised text reads as its key
    EXPECT_EQ(Run("Need 3 Speaker"), 1u);
    EXPECT_EQ(GSay.Calls, 1);
}

TEST_F(ScriptCommands, OnlyConsoleFunctionsOfTheObjectAnswer)
{
    // Quiet exists but lacks FUNC_Exec, so it answers like a name that does not exist.
    EXPECT_EQ(Run("Quiet"), 0u);
    EXPECT_EQ(Run("NoSuchFunctionAnywhere"), 0u);
    EXPECT_EQ(Run(""), 0u);
    GIsScriptable = 0;
    EXPECT_EQ(Run("Say 1"), 0u);
    EXPECT_EQ(GSay.Calls, 0);
}

}
