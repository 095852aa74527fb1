// References that outside data puts into object and class properties, of the wrong kind: a
// package's class defaults and its objects' data (what a map's actors and a saved game are),
// and property text. Code that reads such a property trusts its class, so each wrong one
// becomes None with a warning naming where it came from, the property and both classes; the
// load goes on, and references of the right kind (to objects the load has made but not read
// yet among them) stay, without a word.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LoaderTestSupport.h"
#include "ScriptAssembler.h"
#include "Script/VoScriptCode.h"

namespace
{
class ReferenceCheck : public FLoaderTest
{
public:
    void SetUp() override
    {
        FLoaderTest::SetUp();
        // The saved packages import these classes from the test package.
        TestPackage->SetFlags(RF_Public);
        Wanted = ImportableClass("RefWanted", UObject::ClassConstructor, sizeof(UObject));
        Finish(Wanted);
        Stray = ImportableClass("RefStray", UObject::ClassConstructor, sizeof(UObject));
        Finish(Stray);
        Pair = MakeStruct("RefPair");
        Member = Add<UObjectProperty>(Pair, "Member");
        Member->PropertyClass = Wanted;
        Link(Pair);
        Holder = ImportableClass("RefHolder", UObject::ClassConstructor, sizeof(UObject));
        Single = Add<UObjectProperty>(Holder, "Single");
        Single->PropertyClass = Wanted;
        Kind = Add<UClassProperty>(Holder, "Kind");
        Kind->PropertyClass = UClass::StaticClass();
        Kind->MetaClass = Wanted;
        PairValue = Add<UStructProperty>(Holder, "Pair");
        PairValue->Struct = Pair;
        List = Add<UArrayProperty>(Holder, "List");
        auto* Element = static_cast<UObjectProperty*>(Make(UObjectProperty::StaticClass(), "Element", List));
        Element->PropertyClass = Wanted;
        List->Inner = Element;
        Finish(Holder);

        Source = KeepForTest(UObject::FindOrCreatePackage(nullptr, "RefSrc"));
        FScriptBuilder Builder(Source);
        Right = MakePublic(Wanted, "Right");
        WrongObject = MakePublic(Stray, "WrongObject");
        RightClass = Builder.Class("RightKind", Wanted);
        RightClass->SetFlags(RF_Public);
        Builder.LinkClass(RightClass);
        ScriptHolder = Builder.Class("ScriptHolder", Holder);
        ScriptHolder->SetFlags(RF_Public);
        Builder.LinkClass(ScriptHolder);
        Placed = MakePublic(Holder, "Placed");
    }

    UObject* MakePublic(UClass* Class, const char* Name)
    {
        UObject* Object = Make(Class, Name, Source);
        Object->SetFlags(RF_Public);
        return Object;
    }

    // The slots of a value block of RefHolder.
    static UObject*& ObjectAt(uint8_t* Data, UProperty* Property)
    {
        return *reinterpret_cast<UObject**>(Data + Property->Offset);
    }
    UObject*& SingleOf(uint8_t* Data) { return ObjectAt(Data, Single); }
    UObject*& KindOf(uint8_t* Data) { return ObjectAt(Data, Kind); }
    UObject*& MemberOf(uint8_t* Data) { return ObjectAt(Data + PairValue->Offset, Member); }
    TArray<UObject*>& ListOf(uint8_t* Data) { return *reinterpret_cast<TArray<UObject*>*>(Data + List->Offset); }

    // Fills a value block with references of the right kind, then lets Wrong put one of
    // another kind in a slot.
    void Fill(uint8_t* Data, const std::function<void(ReferenceCheck&, uint8_t*)>& Wrong)
    {
        SingleOf(Data) = Right;
        KindOf(Data) = RightClass;
        MemberOf(Data) = Right;
        ListOf(Data).Empty();
        ListOf(Data).AddItem(Right);
        ListOf(Data).AddItem(Right);
        Wrong(*this, Data);
    }

    // Saves the source package and loads it as a package of another name, whole or only the
    // object Alone of RefHolder (and what it names); the loaded copy.
    UObject* SaveAndLoadCopy(const char* CopyName, const char* Alone = nullptr)
    {
        const std::string Path = Folder / "RefSrc.u";
        FKeepingDevice Errors;
        EXPECT_TRUE(UObject::SavePackage(Source, nullptr, RF_Public, Path.c_str(), &Errors, nullptr))
            << (Errors.Texts.empty() ? "" : Errors.Texts[0]);
        if (!std::filesystem::exists(Folder / "Core.u"))
        {
            EmptyPackage("Core");
            EmptyPackage("ObjTest");
        }
        UPackage* Copy = KeepForTest(UObject::FindOrCreatePackage(nullptr, CopyName));
        Log.Texts.clear();
        Log.Events.clear();
        if (Alone)
            EXPECT_NE(UObject::LoadObject(Holder, Copy, Alone, Path.c_str(), LOAD_None, nullptr),
                      nullptr);
        else
            EXPECT_EQ(UObject::LoadPackage(Copy, Path.c_str(), LOAD_None), Copy);
        return Copy;
    }

    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> Texts;
        for (size_t i = 0; i < Log.Texts.size(); i++)
        {
            if (Log.Events[i] == NAME_Warning)
                Texts.push_back(Log.Texts[i]);
        }
        return Texts;
    }

    UClass* Wanted = nullptr;
    UClass* Stray = nullptr;
    UStruct* Pair = nullptr;
    UObjectProperty* Member = nullptr;
    UClass* Holder = nullptr;
    UObjectProperty* Single = nullptr;
    UClassProperty* Kind = nullptr;
    UStructProperty* PairValue = nullptr;
    UArrayProperty* List = nullptr;
    UPackage* Source = nullptr;
    UObject* Right = nullptr;
    UObject* WrongObject = nullptr;
    UClass* RightClass = nullptr;
    UClass* ScriptHolder = nullptr;
    UObject* Placed = nullptr;
};

// One reference of the wrong kind: where it goes, what the warning says of it, and the slot
// of the loaded value block that must read None while every other slot keeps its reference.
struct FWrongReference
{
    const char* Name;
    std::function<void(ReferenceCheck&, uint8_t*)> Put;
    const char* Warning; // after the source: "<property> holds <object> of class <class>, where <wanted> belongs"
    std::function<UObject*&(ReferenceCheck&, uint8_t*)> Slot;
};

std::vector<FWrongReference> WrongReferences()
{
    return {
        {"an object of another class in an object property",
         [](ReferenceCheck& T, uint8_t* Data) { T.SingleOf(Data) = T.WrongObject; },
         "ObjTest.RefHolder.Single holds %.WrongObject of class RefStray, "
         "where an object of class RefWanted belongs",
         [](ReferenceCheck& T, uint8_t* Data) -> UObject*& { return T.SingleOf(Data); }},
        {"a class of another line in a class property",
         [](ReferenceCheck& T, uint8_t* Data) { T.KindOf(Data) = T.Stray; },
         "ObjTest.RefHolder.Kind holds ObjTest.RefStray of class Class, where a class derived from RefWanted belongs",
         [](ReferenceCheck& T, uint8_t* Data) -> UObject*& { return T.KindOf(Data); }},
        {"an object that is no class in a class property",
         [](ReferenceCheck& T, uint8_t* Data) { T.KindOf(Data) = T.Right; },
         "ObjTest.RefHolder.Kind holds %.Right of class RefWanted, where a class derived from RefWanted belongs",
         [](ReferenceCheck& T, uint8_t* Data) -> UObject*& { return T.KindOf(Data); }},
        {"an object of another class in a structure's member",
         [](ReferenceCheck& T, uint8_t* Data) { T.MemberOf(Data) = T.WrongObject; },
         "ObjTest.RefPair.Member holds %.WrongObject of class RefStray, "
         "where an object of class RefWanted belongs",
         [](ReferenceCheck& T, uint8_t* Data) -> UObject*& { return T.MemberOf(Data); }},
        {"an object of another class in an array's element",
         [](ReferenceCheck& T, uint8_t* Data) { T.ListOf(Data)(1) = T.WrongObject; },
         "ObjTest.RefHolder.List.Element holds %.WrongObject of class RefStray, "
         "where an object of class RefWanted belongs",
         [](ReferenceCheck& T, uint8_t* Data) -> UObject*& { return T.ListOf(Data)(1); }},
    };
}

// The warning a case expects, with % standing for the package the wrong object is in.
std::string Expected(const FWrongReference& Case, const std::string& Where, const std::string& Package)
{
    std::string Text = Case.Warning;
    if (const size_t At = Text.find('%'); At != std::string::npos)
        Text.replace(At, 1, Package);
    return Where + ": " + Text + "; it is None";
}

// Every slot of the loaded block but the wrong one kept its reference of the right kind, as
// the copy has it.
void ExpectRightKept(ReferenceCheck& T, uint8_t* Data, UObject* Copy, UObject* const* Wrong)
{
    UObject* CopyRight = UObject::FindObject(T.Wanted, Copy, "Right");
    UObject* CopyRightClass = UObject::FindObject(UClass::StaticClass(), Copy, "RightKind");
    ASSERT_NE(CopyRight, nullptr);
    ASSERT_NE(CopyRightClass, nullptr);
    ASSERT_EQ(T.ListOf(Data).Num(), 2);
    for (UObject** Slot : {&T.SingleOf(Data), &T.MemberOf(Data), &T.ListOf(Data)(0), &T.ListOf(Data)(1)})
    {
        EXPECT_TRUE(Slot == Wrong || *Slot == CopyRight);
    }
    EXPECT_TRUE(&T.KindOf(Data) == Wrong || T.KindOf(Data) == CopyRightClass);
}

TEST_F(ReferenceCheck, WrongReferencesInLoadedDataBecomeNoneWithAWarning)
{
    int32_t Copies = 0;
    for (const bool InDefaults : {true, false})
    {
        for (const FWrongReference& Case : WrongReferences())
        {
            SCOPED_TRACE(std::string(InDefaults ? "class defaults: " : "an object's data: ") + Case.Name);
            uint8_t* Data = InDefaults ? ScriptHolder->Defaults.GetData() : reinterpret_cast<uint8_t*>(Placed);
            Fill(Data, Case.Put);
            const std::string CopyName = "RefCopy" + std::to_string(Copies++);
            UObject* Copy = SaveAndLoadCopy(CopyName.c_str());
            // The source's own value block goes back to the right kind for the next case.
            Fill(Data, [](ReferenceCheck&, uint8_t*) {});

            auto* CopyClass = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), Copy, "ScriptHolder"));
            UObject* CopyPlaced = UObject::FindObject(Holder, Copy, "Placed");
            ASSERT_NE(CopyClass, nullptr);
            ASSERT_NE(CopyPlaced, nullptr);
            uint8_t* Loaded = InDefaults ? CopyClass->Defaults.GetData() : reinterpret_cast<uint8_t*>(CopyPlaced);
            const std::string Where = "Package " + CopyName + ", " + (InDefaults ? "ScriptHolder" : "Placed");
            EXPECT_EQ(Warnings(), std::vector<std::string>{Expected(Case, Where, CopyName)});
            EXPECT_EQ(Case.Slot(*this, Loaded), nullptr);
            ExpectRightKept(*this, Loaded, Copy, &Case.Slot(*this, Loaded));
        }
    }
}

TEST_F(ReferenceCheck, ReferencesOfTheRightKindLoadWithoutAWord)
{
    Fill(ScriptHolder->Defaults.GetData(), [](ReferenceCheck&, uint8_t*) {});
    Fill(reinterpret_cast<uint8_t*>(Placed), [](ReferenceCheck&, uint8_t*) {});
    // Loaded whole, every export is made before any is read; loaded alone, Placed's values
    // make the objects and the class they name, which are read only after it.
    for (const char* Alone : {static_cast<const char*>(nullptr), "Placed"})
    {
        SCOPED_TRACE(Alone ? "the object alone" : "the whole package");
        UObject* Copy = SaveAndLoadCopy(Alone ? "RefRightAlone" : "RefRight", Alone);
        EXPECT_EQ(Warnings(), std::vector<std::string>{});
        UObject* CopyRight = UObject::FindObject(Wanted, Copy, "Right");
        UObject* CopyRightClass = UObject::FindObject(UClass::StaticClass(), Copy, "RightKind");
        auto* CopyClass = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), Copy, "ScriptHolder"));
        auto* CopyPlaced = reinterpret_cast<uint8_t*>(UObject::FindObject(Holder, Copy, "Placed"));
        ASSERT_NE(CopyPlaced, nullptr);
        ASSERT_EQ(CopyClass == nullptr, Alone != nullptr);
        std::vector<uint8_t*> Blocks{CopyPlaced};
        if (CopyClass)
            Blocks.push_back(CopyClass->Defaults.GetData());
        for (uint8_t* Loaded : Blocks)
        {
            EXPECT_EQ(SingleOf(Loaded), CopyRight);
            EXPECT_EQ(KindOf(Loaded), CopyRightClass);
            EXPECT_EQ(MemberOf(Loaded), CopyRight);
            ASSERT_EQ(ListOf(Loaded).Num(), 2);
            EXPECT_EQ(ListOf(Loaded)(1), CopyRight);
        }
    }
}

// Property text: the value of a set command, a defaultproperties line, an ini entry.
TEST_F(ReferenceCheck, WrongReferencesInPropertyTextBecomeNoneWithAWarning)
{
    struct FTextCase
    {
        const char* Name;
        UProperty* Property;
        const char* Text;
        const char* Warning;
        std::function<UObject*&(ReferenceCheck&, uint8_t*)> Slot;
    };
    const FTextCase Cases[] = {
        {"an object of another class", Single, "RefStray'RefSrc.WrongObject'",
         "ObjTest.RefHolder.Single holds RefSrc.WrongObject of class RefStray, "
         "where an object of class RefWanted belongs",
         [](ReferenceCheck& T, uint8_t* Data) -> UObject*& { return T.SingleOf(Data); }},
        {"a class of another line", Kind, "Class'ObjTest.RefStray'",
         "ObjTest.RefHolder.Kind holds ObjTest.RefStray of class Class, where a class derived from RefWanted belongs",
         [](ReferenceCheck& T, uint8_t* Data) -> UObject*& { return T.KindOf(Data); }},
        {"a class of another line, by its name alone", Kind, "RefStray",
         "ObjTest.RefHolder.Kind holds ObjTest.RefStray of class Class, where a class derived from RefWanted belongs",
         [](ReferenceCheck& T, uint8_t* Data) -> UObject*& { return T.KindOf(Data); }},
        {"an object that is no class", Kind, "RefWanted'RefSrc.Right'",
         "ObjTest.RefHolder.Kind holds RefSrc.Right of class RefWanted, where a class derived from RefWanted belongs",
         [](ReferenceCheck& T, uint8_t* Data) -> UObject*& { return T.KindOf(Data); }},
        {"a structure's member", PairValue, "(Member=RefStray'RefSrc.WrongObject')",
         "ObjTest.RefPair.Member holds RefSrc.WrongObject of class RefStray, "
         "where an object of class RefWanted belongs",
         [](ReferenceCheck& T, uint8_t* Data) -> UObject*& { return T.MemberOf(Data); }},
        {"an array's element", List, "(RefWanted'RefSrc.Right',RefStray'RefSrc.WrongObject')",
         "ObjTest.RefHolder.List.Element holds RefSrc.WrongObject of class RefStray, "
         "where an object of class RefWanted belongs",
         [](ReferenceCheck& T, uint8_t* Data) -> UObject*& { return T.ListOf(Data)(1); }},
    };
    for (const FTextCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        auto* Data = reinterpret_cast<uint8_t*>(Placed);
        Fill(Data, [](ReferenceCheck&, uint8_t*) {});
        Log.Texts.clear();
        Log.Events.clear();
        const char* Text = Case.Text;
        const char* After = Case.Property->ImportText(Text, Data + Case.Property->Offset, 0);
        ASSERT_NE(After, nullptr);
        EXPECT_EQ(*After, 0);
        EXPECT_EQ(Warnings(), std::vector<std::string>{std::string("Property text: ") + Case.Warning + "; it is None"});
        EXPECT_EQ(Case.Slot(*this, Data), nullptr);
    }
    // The right kind stays, by path and by name.
    auto* Data = reinterpret_cast<uint8_t*>(Placed);
    Log.Texts.clear();
    Log.Events.clear();
    ASSERT_NE(Single->ImportText("RefWanted'RefSrc.Right'", Data + Single->Offset, 0), nullptr);
    ASSERT_NE(Kind->ImportText("RightKind", Data + Kind->Offset, 0), nullptr);
    EXPECT_EQ(SingleOf(Data), Right);
    EXPECT_EQ(KindOf(Data), RightClass);
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
}
}

// Script that reads a member through an object variable trusts the variable's class: a class
// default naming a smaller object of another class let `Pad = OtherRef.Far` read far past that
// object. Loaded, the default is None, the read is an access of None in both runners, and code
// beside it that reads a structure's member through two structures runs as written.
TEST_F(ReferenceCheck, ScriptReadsThroughAWrongDefaultReferenceAsThroughNone)
{
    FScriptBuilder Builder(Source);
    UClass* Other = Builder.Class("HugeOther");
    Other->SetFlags(RF_Public);
    Builder.Property<UIntProperty>(Other, "Filler", 0, 1000);
    auto* Far = Builder.Property<UIntProperty>(Other, "Far");
    Builder.LinkClass(Other);

    UClass* Reader = Builder.Class("Reader");
    Reader->SetFlags(RF_Public);
    UStruct* InnerStruct = Builder.Structure(Reader, "InnerS");
    auto* X = Builder.Property<UFloatProperty>(InnerStruct, "X");
    FArchive Plain;
    InnerStruct->Link(Plain, 1);
    UStruct* OuterStruct = Builder.Structure(Reader, "OuterS");
    auto* Inner = Builder.Property<UStructProperty>(OuterStruct, "Inner");
    Inner->Struct = InnerStruct;
    OuterStruct->Link(Plain, 1);
    auto* OtherRef = Builder.Property<UObjectProperty>(Reader, "OtherRef");
    OtherRef->PropertyClass = Other;
    auto* Pad = Builder.Property<UIntProperty>(Reader, "Pad");
    auto* Kept = Builder.Property<UIntProperty>(Reader, "Kept");
    auto* Nest = Builder.Property<UStructProperty>(Reader, "Nest");
    Nest->Struct = OuterStruct;
    UFunction* Run = Builder.Function(Reader, "Run");
    FScriptAssembler Code;
    Code.Let().Instance(Pad).Context().Instance(OtherRef);
    auto Member = Code.ContextMember(4);
    Code.Instance(Far).EndSkip(Member);
    Code.Let().Op(EX_StructMember).Object(X).Op(EX_StructMember).Object(Inner).Instance(Nest).FloatConst(2.5f);
    Code.Let().Instance(Kept).Op(EX_FloatToInt);
    Code.Op(EX_StructMember).Object(X).Op(EX_StructMember).Object(Inner).Instance(Nest);
    Code.Return().Nothing();
    Builder.Finish(Run, Code);
    Builder.LinkClass(Reader);
    *reinterpret_cast<UObject**>(Reader->Defaults.GetData() + OtherRef->Offset) = Right;

    UObject* Copy = SaveAndLoadCopy("RefScript");
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Package RefScript, Reader: RefScript.Reader.OtherRef holds "
                                                   "RefScript.Right of class RefWanted, where an object of class "
                                                   "HugeOther belongs; it is None"});
    auto* CopyReader = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), Copy, "Reader"));
    ASSERT_NE(CopyReader, nullptr);
    auto* CopyRun = static_cast<UFunction*>(UObject::FindObject(UFunction::StaticClass(), CopyReader, "Run"));
    ASSERT_NE(CopyRun, nullptr);
    UObject* Subject = KeepForTest(UObject::ConstructObject(CopyReader, Copy, FName("Subject"), 0, nullptr, GError));
    auto ValueOf = [Subject](UProperty* Property) -> int32_t& {
        return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Subject) + Property->Offset);
    };
    const UBOOL SavedScriptable = GIsScriptable;
    GIsScriptable = 1;
    for (const bool Translated : {true, false})
    {
        SCOPED_TRACE(Translated ? "translated" : "token walk");
        GScriptTranslation = Translated;
        ValueOf(Pad) = -1;
        ValueOf(Kept) = 0;
        Log.Texts.clear();
        Log.Events.clear();
        uint8_t Parms[16] = {};
        Subject->CallEvent(CopyRun, Parms);
        EXPECT_EQ(ValueOf(Pad), 0);
        EXPECT_EQ(ValueOf(Kept), 2);
        EXPECT_TRUE(Logged("Accessed None"));
    }
    GScriptTranslation = true;
    GIsScriptable = SavedScriptable;
}
