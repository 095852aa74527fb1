/*
 * Checks the routes a call to a commandlet's Main can take. The base Main passes the call on to a
 * script function named Main, and a native export lets script reach a compiled override; the tests
 * run both directions and the cases where no script function can take the call. Each of these
 * builds a class on UCommandlet, makes one object and compares Main's result or the fatal error's
 * text. GIsScriptable decides whether the base Main looks for script at all, so TearDown restores
 * it. The last test swaps GMalloc to follow the strings a commandlet owns.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "ObjectTestSupport.h"
#include "ScriptAssembler.h"
#include "VoCommandlet.h"

namespace
{
// A compiled task: what it was given, and a fixed result.
class UCompiledCommandlet : public UCommandlet
{
public:
    int32_t Main(const char* Parms) override
    {
        // Copied as text, so the later comparison does not depend on the caller's buffer.
        Given.emplace_back(Parms);
        return 42;
    }

    // Static, because the tests hold the object only as a UCommandlet and the class must add
    // nothing to its base's size. It outlives each test, so SetUp empties it.
    static std::vector<std::string> Given;
};

std::vector<std::string> UCompiledCommandlet::Given;

// Keeps the blocks allocated through it that are not freed yet.
class FLiveBlocks : public FMalloc
{
public:
    explicit FLiveBlocks(FMalloc* InInner) : Inner(InInner) {}

    void* Malloc(uint32_t Count, const char* Tag) override { return Keep(Inner->Malloc(Count, Tag)); }
    void* Realloc(void* Ptr, uint32_t NewCount, const char* Tag) override
    {
        // The old address is dropped first: if the block stays in place, Keep enters the same
        // address again; if it moves, only the new one is listed.
        Live.erase(Ptr);
        return Keep(Inner->Realloc(Ptr, NewCount, Tag));
    }
    void Free(void* Ptr) override
    {
        Live.erase(Ptr);
        Inner->Free(Ptr);
    }
    // The allocator inside is already running, so start, stop and checks are not passed on to it.
    void DumpAllocs() override {}
    void HeapCheck() override {}
    void Init() override {}
    void Exit() override {}
    int32_t GetCurrentUsed() override { return Inner->GetCurrentUsed(); }

    std::set<void*> Live;

private:
    // A null result is handed on but not recorded, so Live holds real blocks only.
    void* Keep(void* Ptr)
    {
        if (Ptr)
            Live.insert(Ptr);
        return Ptr;
    }

    // Not owned; it must outlive this wrapper.
    FMalloc* Inner;
};

class CommandletTest : public FObjectTest
{
protected:
    void SetUp() override
    {
        FObjectTest::SetUp();
        UCompiledCommandlet::Given.clear();
    }
    void TearDown() override
    {
        GIsScriptable = SavedScriptable;
        FObjectTest::TearDown();
    }

    // The size is that of UCommandlet for both constructors used here, which holds for
    // UCompiledCommandlet because it adds only a static member.
    UClass* CommandletClass(const char* Name, FClassConstructor Constructor)
    {
        UClass* Class = MakeClass(Name, Constructor, sizeof(UCommandlet), UCommandlet::StaticClass());
        Class->ClassWithin = UObject::StaticClass();
        return Class;
    }

    // The cast is unchecked: the class's constructor must build a UCommandlet or something derived
    // from it.
    UCommandlet* MakeCommandlet(UClass* Class, const char* Name)
    {
        return static_cast<UCommandlet*>(Make(Class, Name));
    }

    // Read when the fixture is constructed, before a test can change the flag.
    const UBOOL SavedScriptable = GIsScriptable;
};

TEST_F(CommandletTest, TheClassIsCoreCommandletWithItsSizeAndFlags)
{
    UClass* Class = UCommandlet::StaticClass();
    EXPECT_EQ(Class->GetPropertiesSize(), 656);
    EXPECT_EQ(Class->ClassFlags & 0x29, 0x29u);
    EXPECT_STREQ(Class->GetPathText(), "Core.Commandlet");
}

TEST_F(CommandletTest, WithScriptDisabledTheBaseMainReturnsZero)
{
    // The same class with script on is a fatal error in the next test; here Main must return
    // before it looks for a script function.
    GIsScriptable = 0;
    UCommandlet* Commandlet = MakeCommandlet(CommandletClass("PlainCommandlet", InternalConstructor<UCommandlet>),
                                             "Plain");
    EXPECT_EQ(Commandlet->Main("anything at all"), 0);
    EXPECT_EQ(Commandlet->Main(""), 0);
}

TEST_F(CommandletTest, AMissingScriptMainIsFatal)
{
    GIsScriptable = 1;
    UCommandlet* Commandlet = MakeCommandlet(CommandletClass("PlainCommandlet", InternalConstructor<UCommandlet>),
                                             "Plain");
    EXPECT_EQ(FatalErrorOf([&] { Commandlet->Main("x"); }),
              "Failed to find function Main in PlainCommandlet ObjTest.Plain");
}

TEST_F(CommandletTest, ACompiledOverrideIsReachedFromCompiledCodeAndFromScript)
{
    UCommandlet* Commandlet =
        MakeCommandlet(CommandletClass("CompiledCommandlet", InternalConstructor<UCompiledCommandlet>), "Compiled");
    EXPECT_EQ(Commandlet->Main("direct"), 42);

    // Script calls the native Main, bound by its name.
    auto* Handler = static_cast<FNativeHandler*>(
        FindNativeExport(Cast<UPackage>(UCommandlet::StaticClass()->GetOuter()), "intUCommandletexecMain", 1));
    // The handler is called through this pointer below, so the test stops here if the export is
    // not found.
    ASSERT_NE(Handler, nullptr);
    FScriptAssembler Arguments;
    Arguments.StringConst("from script").EndParms();
    // The frame reads straight from these bytes, so they are kept in a variable that lives past
    // the call.
    std::vector<uint8_t> Code = Arguments.Bytes();
    FFrame Stack(Commandlet, nullptr, Code.data(), nullptr);
    int32_t Result = 0;
    (*Handler)(Commandlet, Stack, &Result);
    EXPECT_EQ(Result, 42);
    // The handler must also consume the end-of-parameters mark; otherwise script would resume at
    // the wrong byte after the call.
    EXPECT_EQ(Stack.Code, Code.data() + Code.size());
    EXPECT_EQ(UCompiledCommandlet::Given, (std::vector<std::string>{"direct", "from script"}));
}

// Script's "int Main(string Parms)" returns its text as a number.
TEST_F(CommandletTest, TheBaseMainCallsTheScriptEvent)
{
    GIsScriptable = 1;
    FScriptBuilder Builder(TestPackage);
    UClass* Class = Builder.Class("ScriptCommandlet", UCommandlet::StaticClass());
    // The class is declared in script, but its objects still need the compiled constructor, whose
    // Main is the one that calls the event.
    Class->ClassConstructor = InternalConstructor<UCommandlet>;
    UFunction* Main = Builder.Function(Class, "Main");
    UStrProperty* Parms = Builder.Parm<UStrProperty>(Main, "Parms");
    Builder.Parm<UIntProperty>(Main, "ReturnValue", CPF_OutParm | CPF_ReturnParm);
    FScriptAssembler Body;
    Body.Return().Op(EX_StringToInt).Local(Parms);
    Builder.Finish(Main, Body);
    // Linked last, once Main has its parameters and its code.
    Builder.LinkClass(Class);

    UCommandlet* Commandlet = MakeCommandlet(Class, "Scripted");
    EXPECT_EQ(Commandlet->Main("42"), 42);
}

// A script class whose Main is only the native declaration: the native Main would call the
// script event, which is the native Main again.
TEST_F(CommandletTest, AScriptMainThatIsOnlyTheNativeOneIsFatal)
{
    GIsScriptable = 1;
    FScriptBuilder Builder(TestPackage);
    UClass* Class = Builder.Class("NativeMainCommandlet", UCommandlet::StaticClass());
    Class->ClassConstructor = InternalConstructor<UCommandlet>;
    UFunction* Main = Builder.Function(Class, "Main");
    Builder.Parm<UStrProperty>(Main, "Parms");
    Builder.Parm<UIntProperty>(Main, "ReturnValue", CPF_OutParm | CPF_ReturnParm);
    Builder.Finish(Main, FScriptAssembler());
    // Bound by hand to Core's export, as a loaded Commandlet subclass's Main would be.
    Main->FunctionFlags |= FUNC_Native;
    Main->Func = *static_cast<FNativeHandler*>(
        FindNativeExport(Cast<UPackage>(UCommandlet::StaticClass()->GetOuter()), "intUCommandletexecMain", 1));
    Builder.LinkClass(Class);

    UCommandlet* Commandlet = MakeCommandlet(Class, "NativeMain");
    EXPECT_EQ(FatalErrorOf([&] { Commandlet->Main("x"); }),
              "NativeMainCommandlet ObjTest.NativeMain has no Main of its own, only the native one");
}

TEST_F(CommandletTest, DestroyingACommandletFreesAllItsStrings)
{
    UCommandlet* Commandlet = MakeCommandlet(CommandletClass("PlainCommandlet", InternalConstructor<UCommandlet>),
                                             "Plain");
    FMalloc* Saved = GMalloc;
    FLiveBlocks Blocks(Saved);
    // Swapped only after the commandlet is made, so Live holds just the blocks of the strings
    // assigned below.
    GMalloc = &Blocks;
    for (FString& Text : Commandlet->HelpTexts)
        Text = "help";
    for (int32_t i = 0; i < UCommandlet::HELP_PARM_COUNT; i++)
    {
        Commandlet->HelpParms[i] = "parm";
        Commandlet->HelpDescriptions[i] = "description";
    }
    // A copy, since the delete below removes the freed blocks from Live. The 36 blocks are one for
    // each help text, parameter name and description.
    const std::set<void*> Strings = Blocks.Live;
    EXPECT_EQ(Strings.size(), 36u);
    delete Commandlet;
    // Put back after the delete, so that its frees are seen, and before Blocks goes out of scope.
    GMalloc = Saved;
    for (void* String : Strings)
        EXPECT_EQ(Blocks.Live.count(String), 0u);
}
}
