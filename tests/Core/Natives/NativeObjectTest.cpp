// Object natives and the object tokens, run through bytecode, and the registration of the
// base object class's native numbers.
#include "NativeTestSupport.h"

#include <algorithm>

#include "Config/VoLocalize.h"
#include "VoPackage.h"
#include "VoRegistration.h"
#include "VoSystemClass.h"

namespace
{
// Hears of every script log line.
class UNoting : public UObject
{
public:
    UNoting() {}
    void NoteScriptLog(const char* Text, FName) override { Noted.emplace_back(Text); }
    // Shared by all instances and kept between tests, so a test has to clear it before it logs.
    static inline std::vector<std::string> Noted;
};

// Tests here run object natives and tokens through bytecode and look at the result, the log and
// the touched objects. Some of them replace global state for a while: a replaced GSys is restored
// in TearDown, whereas a replaced GNatives slot is put back by the test itself.
class NativeObjectTest : public FNativeTest
{
protected:
    void TearDown() override
    {
        // Put back before the base class tears down, because a test may have pointed GSys at a
        // system object of its own.
        GSys = SavedSystem;
        FNativeTest::TearDown();
    }

    // Searches the lines logged so far for a fragment. Lines of earlier steps count as well, so a
    // test that expects a fresh message clears Log.Texts first.
    bool Logged(const std::string& Part) const
    {
        return std::any_of(Log.Texts.begin(), Log.Texts.end(),
                           [&](const std::string& Text) { return Text.find(Part) != std::string::npos; });
    }

    // A class with public, const, hidden and string properties, and a subclass of it.
    void MakePropertyClasses()
    {
        Gadget = Builder.Class("Gadget");
        Count = Builder.Property<UIntProperty>(Gadget, "Count");
        Title = Builder.Property<UStrProperty>(Gadget, "Title");
        Fixed = Builder.Property<UIntProperty>(Gadget, "Fixed", CPF_Const);
        Hidden = Builder.Property<UIntProperty>(Gadget, "Hidden");
        // Hidden is left out on purpose of the checks: without RF_Public it is the property that
        // script must not reach. The casts give the list a single element type, since the members
        // are pointers to different classes.
        for (UProperty* Public : {static_cast<UProperty*>(Count), static_cast<UProperty*>(Title),
                                  static_cast<UProperty*>(Fixed)})
            Public->SetFlags(RF_Public);
        // The properties are added before their class is linked, and Gadget is linked before
        // BigGadget derives from it. Keep that order when adding a property.
        Builder.LinkClass(Gadget);
        BigGadget = Builder.Class("BigGadget", Gadget);
        Builder.Property<UIntProperty>(BigGadget, "Extra")->SetFlags(RF_Public);
        Builder.LinkClass(BigGadget);
    }

    // Reaches into the object's memory at the property's offset. T must be the property's value
    // type and Target an object that has the property; neither is checked.
    template<class T> T& Value(UObject* Target, UProperty* Property)
    {
        return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(Target) + Property->Offset);
    }

    // Calls the native as a final function with Target as the context object. The text is copied
    // into a std::string before the temporary FString is destroyed at the end of the statement.
    std::string GetText(UObject* Target, const char* Name)
    {
        FScriptAssembler Code;
        Code.FinalFunction(BoundByName("GetPropertyText")).StringConst(Name).EndParms();
        return *Eval<FString>(Code, Target);
    }

    void SetText(UObject* Target, const char* Name, const char* Text)
    {
        FScriptAssembler Code;
        Code.FinalFunction(BoundByName("SetPropertyText")).StringConst(Name).StringConst(Text).EndParms();
        // The null is the result address: this native is run for its effect and yields nothing.
        Run(Code, nullptr, Target);
    }

    // Initialised when the fixture is constructed, before a test body can change GSys, so TearDown
    // gets the original pointer back.
    USystem* SavedSystem = GSys;
    UClass* Gadget = nullptr;
    UClass* BigGadget = nullptr;
    UIntProperty* Count = nullptr;
    UStrProperty* Title = nullptr;
    UIntProperty* Fixed = nullptr;
    UIntProperty* Hidden = nullptr;
};

// The handler that a package's export record names for a native of the base object class.
FNativeHandler ExportedHandler(const char* Name)
{
    // The record's symbol is this prefix followed by the native's name, so "Abs" is looked up as
    // intUObjectexecAbs.
    const std::string Symbol = std::string("intUObjectexec") + Name;
    for (FNativeExportEntry* Entry = GNativeExports; Entry; Entry = Entry->Next)
    {
        // The names are compared as strings, not as pointers. Value is the address of a handler
        // variable and not the handler itself, hence the dereference.
        if (std::string(Entry->PackageName) == "Core" && Symbol == Entry->Symbol)
            return *static_cast<FNativeHandler*>(Entry->Value);
    }
    // No matching record: the caller reports the name.
    return nullptr;
}

struct FListedNative
{
    const char* Name;
    int32_t Number;
};

TEST_F(NativeObjectTest, EveryNativeIsRegisteredUnderItsNumberAndName)
{
// Turns an entry of the native list into a row with its name as text and its number, so the test
// follows the list without repeating it.
#define VO_LISTED(Name, Number) {#Name, Number},
    const FListedNative Listed[] = {VO_OBJECT_NATIVES(VO_LISTED)};
#undef VO_LISTED
    // The two fixed totals, 254 entries here and 246 numbered ones below, catch an entry that
    // drops out of the list, which the loop alone could not notice. The remaining 8 have a
    // negative number.
    ASSERT_EQ(std::size(Listed), 254u);
    int32_t Numbered = 0;
    for (const FListedNative& Native : Listed)
    {
        const FNativeHandler Handler = ExportedHandler(Native.Name);
        EXPECT_NE(Handler, nullptr) << Native.Name << " has no export record";
        // A negative number means that the native has no slot in GNatives; it would index before
        // the table. Its export record has been checked by then.
        if (Native.Number < 0)
            continue;
        Numbered++;
        EXPECT_EQ(GNatives[Native.Number], Handler) << Native.Name << " is not at " << Native.Number;
    }
    EXPECT_EQ(Numbered, 246);
    // Literal anchors: the loop takes its numbers from the list, so a shift made in the list and
    // the table alike would pass there but not here.
    EXPECT_EQ(GNatives[112], &UObjectNatives::execConcat_StringString);
    EXPECT_EQ(GNatives[113], &UObjectNatives::execGotoState);
    // A free slot holds UndefinedNative, not null, so a call to an unused number still reaches a
    // handler.
    for (int32_t Unused : {3, 4, 12, 21, 24, 43, 48, 49, 53, 55, 70, 90, 95, 197, 233, 253, 256, 272})
        EXPECT_EQ(GNatives[Unused], &UndefinedNative) << Unused;
}

// Token 0x61 and the byte 0x10 reach number 272, passing the context and the result on.
TEST_F(NativeObjectTest, ExtendedTokensReachHighNumbers)
{
    // Static because the handler below must convert to a plain function pointer, which a lambda
    // that captures cannot do.
    static UObject* SeenContext;
    const FNativeHandler Saved = GNatives[272];
    GNatives[272] = [](UObject* Context, FFrame& Stack, void* Result) {
        SeenContext = Context;
        P_FINISH;
        *static_cast<int32_t*>(Result) = 272;
    };
    FScriptAssembler High;
    // Token 0x60 stands for the first 256 numbers and 0x61 for the next: 1 * 256 + 0x10 = 272.
    High.Op(0x61).Byte(0x10).EndParms();
    UObject* Other = Builder.Object(HostClass, "Other");
    EXPECT_EQ(Eval<int32_t>(High, Other), 272);
    EXPECT_EQ(SeenContext, Other);
    GNatives[272] = Saved;

    // 303 is IsA: 0x61 0x2F. The root class's name holds for every object.
    FScriptAssembler IsObject, IsHost, IsOther;
    IsObject.Native(303).NameConst(NAME_Object).EndParms();
    IsHost.Native(303).NameConst(FName("NativeHost")).EndParms();
    IsOther.Native(303).NameConst(FName("Gadget")).EndParms();
    // 303 - 256 = 47 = 0x2F, so the assembler has to write the extended token and then that byte.
    EXPECT_EQ(IsObject.Bytes()[0], 0x61);
    EXPECT_EQ(IsObject.Bytes()[1], 0x2F);
    EXPECT_EQ(Eval<UBOOL>(IsObject), 1);
    EXPECT_EQ(Eval<UBOOL>(IsHost), 1);
    EXPECT_EQ(Eval<UBOOL>(IsOther), 0);

    // HighNative0 with b reaches the same handler as the one-byte token b.
    FScriptAssembler Low;
    Low.Op(0x60).Byte(OBJECT_NATIVE_Add_IntInt).IntConst(2).IntConst(3).EndParms();
    EXPECT_EQ(Eval<int32_t>(Low), 5);
}

// Each of the sixteen tokens selects its own 256 numbers.
TEST_F(NativeObjectTest, EveryExtendedTokenSelectsItsPage)
{
    constexpr int32_t Low = 253; // unused in every page
    static int32_t Reached;
    for (int32_t Page = 0; Page < 16; Page++)
    {
        // For page 15 this is 15 * 256 + 253 = 4093, so the slots tried lie 256 apart, one in each
        // page.
        const int32_t Number = Page * 256 + Low;
        const FNativeHandler Saved = GNatives[Number];
        GNatives[Number] = [](UObject*, FFrame& Stack, void*) {
            // On entry the code pointer has just passed the low byte, so index -1 is that byte. It
            // has to be read before P_FINISH moves the pointer on.
            Reached = Stack.Code[-1];
            P_FINISH;
        };
        // Reset for each page: if the token chose another page, the temporary handler would not
        // run and -1 would remain.
        Reached = -1;
        FScriptAssembler Code;
        Code.Op(static_cast<uint8_t>(EX_ExtendedNative + Page)).Byte(Low).EndParms();
        Run(Code, nullptr);
        GNatives[Number] = Saved;
        EXPECT_EQ(Reached, Low) << Page;
    }
}

// The iterator token reads nothing: the iterator native's call that follows runs the loop.
TEST_F(NativeObjectTest, IteratorTokenConsumesNothing)
{
    FScriptAssembler Code;
    // The token stands alone in the stream, so a handler that tried to read an operand would run
    // past what the test wrote.
    Code.Op(EX_Iterator);
    Run(Code, nullptr);
}

TEST_F(NativeObjectTest, ObjectAndNameComparisons)
{
    // The operands are passed as functions that emit them, so one helper can compare both objects
    // and names.
    const auto Compare = [&](int32_t Native, auto EmitA, auto EmitB) {
        FScriptAssembler Code;
        Code.Native(Native);
        EmitA(Code);
        EmitB(Code);
        Code.EndParms();
        return Eval<UBOOL>(Code);
    };
    const auto Self = [](FScriptAssembler& Code) { Code.Self(); };
    const auto None = [](FScriptAssembler& Code) { Code.NoObject(); };
    EXPECT_EQ(Compare(OBJECT_NATIVE_EqualEqual_ObjectObject, Self, Self), 1);
    EXPECT_EQ(Compare(OBJECT_NATIVE_EqualEqual_ObjectObject, None, None), 1);
    EXPECT_EQ(Compare(OBJECT_NATIVE_EqualEqual_ObjectObject, Self, None), 0);
    EXPECT_EQ(Compare(OBJECT_NATIVE_NotEqual_ObjectObject, Self, None), 1);
    // The two spellings differ only in case, and names compare without regard to it, so they must
    // be equal.
    const auto Lower = [](FScriptAssembler& Code) { Code.NameConst(FName("alpha")); };
    const auto Upper = [](FScriptAssembler& Code) { Code.NameConst(FName("ALPHA")); };
    const auto Other = [](FScriptAssembler& Code) { Code.NameConst(FName("beta")); };
    EXPECT_EQ(Compare(OBJECT_NATIVE_EqualEqual_NameName, Lower, Upper), 1);
    EXPECT_EQ(Compare(OBJECT_NATIVE_NotEqual_NameName, Lower, Other), 1);
}

TEST_F(NativeObjectTest, ClassIsChildOf)
{
    UClass* Child = Builder.Class("ChildHost", HostClass);
    const auto Test = [&](UClass* T, UClass* P) {
        FScriptAssembler Code;
        Code.Native(OBJECT_NATIVE_ClassIsChildOf).ObjectConst(T).ObjectConst(P).EndParms();
        return Eval<UBOOL>(Code);
    };
    // The first argument is the class asked about, the second the possible parent. A class counts
    // as its own child, the relation does not hold upwards, and None on either side gives 0.
    EXPECT_EQ(Test(Child, HostClass), 1);
    EXPECT_EQ(Test(Child, UObject::StaticClass()), 1);
    EXPECT_EQ(Test(HostClass, HostClass), 1);
    EXPECT_EQ(Test(HostClass, Child), 0);
    EXPECT_EQ(Test(nullptr, HostClass), 0);
    EXPECT_EQ(Test(HostClass, nullptr), 0);
}

TEST_F(NativeObjectTest, GetEnum)
{
    auto* Enum = KeepForTest(static_cast<UEnum*>(
        UObject::ConstructObject(UEnum::StaticClass(), HostClass, FName("EColour"), 0, nullptr, GError)));
    // Two names make 0 and 1 the valid indexes, so -1 and 2 are the nearest ones outside; both
    // must give None.
    Enum->Names.AddItem(FName("Red"));
    Enum->Names.AddItem(FName("Green"));
    UFunction* GetEnum = BoundByName("GetEnum");
    const auto Name = [&](UObject* Target, int32_t Index) {
        FScriptAssembler Code;
        Code.FinalFunction(GetEnum).ObjectConst(Target).IntConst(Index).EndParms();
        return Eval<FName>(Code);
    };
    EXPECT_EQ(Name(Enum, 1), FName("Green"));
    EXPECT_EQ(Name(Enum, 0), FName("Red"));
    EXPECT_EQ(Name(Enum, -1), FName(NAME_None));
    EXPECT_EQ(Name(Enum, 2), FName(NAME_None));
    // An object that is not an enum, and no object at all, give None as well and do not stop the
    // script.
    EXPECT_EQ(Name(Object, 0), FName(NAME_None));
    EXPECT_EQ(Name(nullptr, 0), FName(NAME_None));
}

// A line that begins with a debug filter is dropped, but the object still hears of it.
TEST_F(NativeObjectTest, LogHonoursDebugFilters)
{
    // The class is made with the constructor and size of UNoting, so that its instance really has
    // the override that records the lines.
    UClass* NotingClass = MakeClass("Noting", InternalConstructor<UNoting>, sizeof(UNoting));
    UObject* Noting = Make(NotingClass, "Listener");
    // A fresh system whose filter list holds just the one word added below. TearDown puts the
    // former one back.
    GSys = static_cast<USystem*>(Make(USystem::StaticClass(), "FilteredSystem"));
    GSys->DebugFilters.AddItem(FString("Noisy"));
    UNoting::Noted.clear();
    const auto LogLine = [&](const char* Text, FName Tag) {
        FScriptAssembler Code;
        Code.Native(OBJECT_NATIVE_Log).StringConst(Text);
        // Without a tag the optional parameter is left out of the bytecode, so the native's own
        // default is tested rather than a None passed to it.
        if (!(Tag == FName(NAME_None))) // else left out
            Code.NameConst(Tag);
        Code.EndParms();
        Run(Code, nullptr, Noting);
    };
    LogLine("Noisy", NAME_None);
    LogLine("Noisy detail", NAME_None);
    LogLine("Not Noisy", NAME_None);
    LogLine("tagged", FName(NAME_Warning));
    EXPECT_EQ(UNoting::Noted, (std::vector<std::string>{"Noisy", "Noisy detail", "Not Noisy", "tagged"}));
    // "Noisy detail" is dropped because it begins with the filter word, while "Not Noisy" only
    // contains it further on and is kept.
    EXPECT_EQ(Log.Texts, (std::vector<std::string>{"Not Noisy", "tagged"}));
    // The tag becomes the event of the log line; a line without one is logged as ScriptLog.
    EXPECT_EQ(Log.Events, (std::vector<int32_t>{NAME_ScriptLog, NAME_Warning}));
}

TEST_F(NativeObjectTest, WarnIsAScriptWarningOfTheFrame)
{
    FScriptAssembler Code;
    Code.Native(OBJECT_NATIVE_Warn).StringConst("careful").EndParms();
    Run(Code, nullptr);
    // An ASSERT, because the checks below index the first line and must not run on an empty log.
    ASSERT_EQ(Log.Texts.size(), 1u);
    EXPECT_NE(Log.Texts[0].find("careful"), std::string::npos);
    EXPECT_NE(Log.Texts[0].find("Runner"), std::string::npos);
    EXPECT_EQ(Log.Events[0], NAME_ScriptWarning);
}

// Only the object's own class is searched; the text of a string has no quotes; const and
// non-public properties are neither read nor written.
TEST_F(NativeObjectTest, PropertyText)
{
    MakePropertyClasses();
    UObject* Thing = Builder.Object(Gadget, "Thing");
    UObject* Big = Builder.Object(BigGadget, "Big");
    Value<int32_t>(Thing, Count) = 12;
    Value<FString>(Thing, Title) = "a \"quoted\" title";
    Value<int32_t>(Thing, Fixed) = 3;
    Value<int32_t>(Thing, Hidden) = 4;
    // Written in lower case to show that the property is found without regard to case.
    EXPECT_EQ(GetText(Thing, "count"), "12");
    EXPECT_EQ(GetText(Thing, "Title"), "a \"quoted\" title");
    // A const property can be read. CPF_Const stops only the write: the 99 set further down leaves
    // 3 in place.
    EXPECT_EQ(GetText(Thing, "Fixed"), "3");
    EXPECT_EQ(GetText(Thing, "Hidden"), "");
    EXPECT_EQ(GetText(Thing, "Missing"), "");
    EXPECT_EQ(GetText(Big, "Count"), ""); // inherited
    // Extra is declared in BigGadget itself, so it is found; it has not been set and reads as 0.
    EXPECT_EQ(GetText(Big, "Extra"), "0");

    SetText(Thing, "Count", "42");
    SetText(Thing, "Title", "new");
    // From here on the writes are refused without an error: one property is const, one is not
    // public and one is inherited. The values checked below must be the old ones.
    SetText(Thing, "Fixed", "99");
    SetText(Thing, "Hidden", "99");
    SetText(Big, "Count", "99");
    EXPECT_EQ(Value<int32_t>(Thing, Count), 42);
    EXPECT_STREQ(*Value<FString>(Thing, Title), "new");
    EXPECT_EQ(Value<int32_t>(Thing, Fixed), 3);
    EXPECT_EQ(Value<int32_t>(Thing, Hidden), 4);
    EXPECT_EQ(Value<int32_t>(Big, Count), 0);
}

// Flags outside those script may give are reported and dropped; the object is still made,
// in the context object unless that is a default object.
TEST_F(NativeObjectTest, NewWithFlags)
{
    // After the token come the parent, the name, the flags and the class, in that order. The
    // parent is left empty, which makes the context object decide where the new object goes.
    const auto New = [&](uint32_t Flags, UClass* Class, const char* Name, UObject* Context) {
        FScriptAssembler Code;
        Code.Op(EX_New).Nothing().NameConst(FName(Name)).IntConst(static_cast<int32_t>(Flags)).ObjectConst(Class);
        return Eval<UObject*>(Code, Context);
    };
    // Asks for one refused flag, 0x8, together with RF_Public. Only the refused part is named in
    // the log, and only RF_Public remains on the object.
    UObject* Made = New(0x8 | RF_Public, HostClass, "Made", Object);
    ASSERT_NE(Made, nullptr);
    EXPECT_TRUE(Logged("new: Flags 00000008 not allowed"));
    EXPECT_EQ(Made->GetFlags() & (0x8 | RF_Public), RF_Public);
    EXPECT_EQ(Made->GetOuter(), Object);
    EXPECT_EQ(Made->GetClass(), HostClass);

    UObject* FromDefaults = New(0, HostClass, "FromDefaults", HostClass->GetDefaultObject());
    ASSERT_NE(FromDefaults, nullptr);
    // A default object as context does not become the outer; the transient package takes its
    // place.
    EXPECT_EQ(FromDefaults->GetOuter(), UObject::GetTransientPackage());

    // Emptied so that the search below cannot be met by a line from the calls above.
    Log.Texts.clear();
    EXPECT_EQ(New(0, nullptr, "NoClass", Object), nullptr);
    EXPECT_TRUE(Logged("Empty class for object NoClass"));
    UClass* Abstract = Builder.Class("AbstractHost");
    Abstract->ClassFlags |= CLASS_Abstract;
    Builder.LinkClass(Abstract);
    EXPECT_EQ(New(0, Abstract, "Nothing", Object), nullptr);
}

// The member runs in the class's default object; a None class skips it and zeroes the result.
TEST_F(NativeObjectTest, ClassContext)
{
    MakePropertyClasses();
    // Set on the default object, not on an instance, since that is where a class context reads its
    // member.
    Value<int32_t>(Gadget->GetDefaultObject(), Count) = 7;
    const auto Read = [&](UClass* Class) {
        FScriptAssembler Code;
        Code.Op(EX_ClassContext).ObjectConst(Class);
        const FScriptAssembler::FSkip Skip = Code.ContextMember(4);
        Code.Instance(Count);
        Code.EndSkip(Skip);
        // Starts at -1 so that the 0 expected for a None class can only come from the token
        // itself. Run is used in place of Eval so that this start value stays under the test's
        // control.
        int32_t Result = -1;
        Run(Code, &Result);
        return Result;
    };
    EXPECT_EQ(Read(Gadget), 7);
    EXPECT_FALSE(Logged("Accessed null class context"));
    EXPECT_EQ(Read(nullptr), 0);
    EXPECT_TRUE(Logged("Accessed null class context"));
    // The skipped member must not leave behind the address that the first Read set, or a later
    // token could take it for a live variable.
    EXPECT_EQ(GPropertyAddress, nullptr);
}

TEST_F(NativeObjectTest, NativeParmCopiesTheParameter)
{
    Local<int32_t>(I) = 31;
    FScriptAssembler Code;
    Code.Op(EX_NativeParm).Object(I);
    EXPECT_EQ(Eval<int32_t>(Code), 31);
    // Besides copying the value, the token publishes the variable's address, which here lies in
    // the frame's locals at the property's offset.
    EXPECT_EQ(GPropertyAddress, Locals.data() + I->Offset);

    MakePropertyClasses();
    FScriptAssembler Foreign;
    // Count is a property of Gadget and not of the function being run, so it has no place in the
    // frame's locals; the token has to stop with a fatal error.
    Foreign.Op(EX_NativeParm).Object(Count);
    EXPECT_NE(FatalErrorOf([&] { Eval<int32_t>(Foreign); }).find("NativeParm"), std::string::npos);
}

// A None class loads nothing and gives None; with MayFail a failure is not logged, without
// it the failure is a Warning line; neither goes to the warning device.
TEST_F(NativeObjectTest, DynamicLoadObject)
{
    UFunction* Load = BoundByName("DynamicLoadObject");
    const auto Try = [&](const char* Path, UClass* Class, bool MayFail) {
        FScriptAssembler Code;
        Code.FinalFunction(Load).StringConst(Path).ObjectConst(Class);
        MayFail ? Code.True() : Code.False();
        Code.EndParms();
        return Eval<UObject*>(Code);
    };
    // The log is not cleared between the three calls, so their order matters: the first two must
    // leave it empty, and only the last may write. A None class is no failure, even with MayFail
    // false.
    EXPECT_EQ(Try("NoSuchPackage.Thing", nullptr, false), nullptr);
    EXPECT_TRUE(Log.Texts.empty());
    EXPECT_EQ(Try("NoSuchPackage.Thing", HostClass, true), nullptr);
    EXPECT_TRUE(Log.Texts.empty());
    EXPECT_EQ(Try("NoSuchPackage.Thing", HostClass, false), nullptr);
    ASSERT_FALSE(Log.Events.empty());
    EXPECT_EQ(Log.Events.back(), NAME_Warning);
}

// Not optional: a missing key yields the placeholder text and is logged.
TEST_F(NativeObjectTest, Localize)
{
    const auto Text = [&](const char* Section, const char* Key) {
        FScriptAssembler Code;
        Code.FinalFunction(BoundByName("Localize")).StringConst(Section).StringConst(Key).StringConst("Core").EndParms();
        return std::string(*Eval<FString>(Code));
    };
    // The expected text comes from the C++ Localize with the same arguments, so the test does not
    // depend on the wording in the language file.
    EXPECT_EQ(Text("Errors", "Abstract"), ::Localize("Errors", "Abstract", "Core"));
    EXPECT_EQ(Text("Errors", "NoSuchKey"), ::Localize("Errors", "NoSuchKey", "Core"));
    // Keeps the check above from passing on two empty strings: the placeholder has to name the
    // missing key.
    EXPECT_NE(Text("Errors", "NoSuchKey").find("NoSuchKey"), std::string::npos);
}

TEST_F(NativeObjectTest, StaticSaveConfigChecksTheDefaultsLayout)
{
    UFunction* StaticSaveConfig = BoundByName("StaticSaveConfig");
    // Makes the class defaults 4 bytes longer than the properties take up, which is the mismatch
    // the native must detect.
    HostClass->Defaults.Add(4);
    FScriptAssembler Code;
    Code.FinalFunction(StaticSaveConfig).EndParms();
    EXPECT_NE(FatalErrorOf([&] { Run(Code, nullptr); }).find("Defaults.Num()==GetPropertiesSize()"), std::string::npos);
    // Takes the same 4 bytes off the end again, so that the class is back at its proper size when
    // the fixture is torn down.
    HostClass->Defaults.Remove(HostClass->Defaults.Num() - 4, 4);
}
}
