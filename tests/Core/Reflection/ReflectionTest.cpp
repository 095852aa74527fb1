/*
 * Checks the records that describe classes, structures, functions and properties: how they
 * register, what they store and load, and how they are searched. The fixture builds records by
 * hand, so a test has to link them itself through Children, Next, SuperField, RefLink and
 * StructLink before anything can walk them. Storage is tested by a round trip in place: a record
 * is written to an archive, spoiled, and read back into the same object. What a load recounts or
 * resets is told apart from what it reads by giving those fields wrong values before the save.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "ObjectTestSupport.h"

using testing::ElementsAre;

namespace
{

// Adds no field to UObject, so its size and constructor serve for classes whose instances need
// nothing of their own.
class UThing : public UObject
{
public:
    UThing() {}
};

// Reports itself as being deleted, as an actor of a level being left does.
class UDoomed : public UObject
{
public:
    UDoomed() {}
    // The answer is constant, so an instance counts as leaving from the moment it is made and no
    // real deletion has to be under way.
    UBOOL IsBeingDeleted() override { return 1; }
};

// A structure whose script tokens are three bytes long, moved as they are.
class UTokenStruct : public UStruct
{
public:
    UTokenStruct() {}
    // Moves the token at iCode, steps iCode past it and returns the token's first byte. The byte
    // is fetched after the move because a load has only then filled it in. From iCode 3 it moves
    // bytes 3 to 5, leaves iCode at 6 and returns Script(3).
    uint8_t SerializeScriptToken(int32_t& iCode, FArchive& Ar) override
    {
        Ar.Serialize(&Script(iCode), 3);
        iCode += 3;
        return Script(iCode - 3);
    }
};

class Reflection : public FObjectTest
{
protected:
    // Thing is made anew for each test; it is the Outer of the fields made below and the class of
    // plain objects.
    void SetUp() override
    {
        FObjectTest::SetUp();
        Thing = MakeClass("Thing", InternalConstructor<UThing>, sizeof(UThing));
    }

    // The static_cast is unchecked. It holds because the object is made from T's own class, so the
    // two uses of T must stay together.
    template<class T> T* MakeField(const char* Name, UObject* Outer)
    {
        return static_cast<T*>(Make(T::StaticClass(), Name, Outer));
    }

    // Fills in the layout of a reference but links it to nothing: the caller chooses an Offset
    // that clears the property before it and chains the result. With 8 bytes an element, an array
    // of two at offset 8 ends at 24, which is the next free offset.
    UObjectProperty* MakeReference(const char* Name, UStruct* Outer, int32_t Offset, int32_t ArrayDim = 1,
                                   uint32_t Flags = 0)
    {
        auto* Property = MakeField<UObjectProperty>(Name, Outer);
        Property->Offset = Offset;
        Property->ArrayDim = ArrayDim;
        // The size of an object pointer in a 64-bit build, matching the UObject* blocks that the
        // properties are laid over.
        Property->ElementSize = 8;
        Property->PropertyFlags = Flags;
        return Property;
    }

    // Saves the record, lets Change spoil it, and loads it back in place.
    template<class TChange> void SaveChangeLoad(UObject* Object, int32_t Version, TChange Change)
    {
        // One archive serves both directions, so the save and the load follow the same Version.
        FObjectArchive Archive(Version);
        Object->Serialize(Archive);
        // Has to run between the two passes: a field that the load fails to restore then shows the
        // spoiled value instead of the one it had all along.
        Change();
        Archive.StartLoading();
        Object->Serialize(Archive);
        EXPECT_FALSE(Archive.IsError());
    }

    UClass* Thing = nullptr;
};

TEST_F(Reflection, CoreClassesRegisterWithTheirCompiledLayout)
{
    // A collection (a stress build's, in set-up) leaves its walk's marks on every object it keeps.
    constexpr uint32_t CollectorMarks = RF_GarbageTag | RF_SerializeReached;
    // The sizes are written out as numbers, so adding, removing or widening a field of one of
    // these records fails here until its row is changed too.
    const struct
    {
        UClass* Class;
        const char* Name;
        int32_t Size;
        uint32_t Flags;
        // Null for the root class alone.
        UClass* Super;
        UClass* Within;
    } Cases[] = {
        {UObject::StaticClass(), "Object", 72, 0x13, nullptr, UObject::StaticClass()},
        {UField::StaticClass(), "Field", 96, 0x13, UObject::StaticClass(), UObject::StaticClass()},
        {UStruct::StaticClass(), "Struct", 192, 0x12, UField::StaticClass(), UObject::StaticClass()},
        {UState::StaticClass(), "State", 2264, 0x12, UStruct::StaticClass(), UObject::StaticClass()},
        {UClass::StaticClass(), "Class", 2432, 0x12, UState::StaticClass(), UPackage::StaticClass()},
        {UFunction::StaticClass(), "Function", 216, 0x12, UStruct::StaticClass(), UState::StaticClass()},
        {UConst::StaticClass(), "Const", 112, 0x12, UField::StaticClass(), UStruct::StaticClass()},
        {UEnum::StaticClass(), "Enum", 112, 0x12, UField::StaticClass(), UStruct::StaticClass()},
        {UPackage::StaticClass(), "Package", 88, 0x12, UObject::StaticClass(), UObject::StaticClass()},
        {UProperty::StaticClass(), "Property", 160, 0x13, UField::StaticClass(), UField::StaticClass()},
        {UObjectProperty::StaticClass(), "ObjectProperty", 176, 0x12, UProperty::StaticClass(), UField::StaticClass()},
        {UStructProperty::StaticClass(), "StructProperty", 176, 0x12, UProperty::StaticClass(), UField::StaticClass()},
    };
    for (const auto& Case : Cases)
    {
        // Puts the class's name into each failure message, as the checks in the loop are the same
        // for each row.
        SCOPED_TRACE(Case.Name);
        UClass* Class = Case.Class;
        EXPECT_EQ(UObject::FindObject(UClass::StaticClass(), nullptr, (std::string("Core.") + Case.Name).c_str()), Class);
        EXPECT_EQ(Class->GetClass(), UClass::StaticClass());
        // The collector's marks may or may not be set at this point, so they are masked out; the
        // remaining flags must match exactly.
        EXPECT_EQ(Class->GetFlags() & ~CollectorMarks, 0x04084004u);
        EXPECT_EQ(Class->GetPropertiesSize(), Case.Size);
        EXPECT_EQ(Class->NativeSize, Case.Size);
        EXPECT_EQ(Class->ClassFlags, Case.Flags);
        EXPECT_EQ(Class->GetSuperClass(), Case.Super);
        EXPECT_EQ(Class->ClassWithin, Case.Within);
        EXPECT_EQ(Class->FriendlyName, Class->GetFName());
        EXPECT_EQ(Class->ClassConfigName, FName(NAME_System));
        EXPECT_EQ(Class->MinAlignment, 8);
        // An assertion, so that a wrong size ends the test before the default object is
        // dereferenced.
        ASSERT_EQ(Class->Defaults.Num(), Case.Size);
        EXPECT_EQ(Class->GetDefaultObject()->GetClass(), Class);
        // The default object is no entry of the object table, hence no index.
        EXPECT_EQ(Class->GetDefaultObject()->GetIndex(), INDEX_NONE);
    }
}

// Raw bytes with UClass's alignment, in which the test constructs a class in place. They sit at
// namespace scope, so they outlast the test body that registers an object in them.
alignas(UClass) uint8_t GadgetStorage[sizeof(UClass)];
// Set by RecordStaticConstructor, a plain function with no other place to leave its argument for
// the test.
UObject* StaticConstructedDefaults = nullptr;

void RecordStaticConstructor(UObject* DefaultObject)
{
    StaticConstructedDefaults = DefaultObject;
}

TEST_F(Reflection, ACompiledInClassRegistersSupersFirstAndInheritsItsSupersFlags)
{
    // Three flags on the super, of which one is expected to reach the subclass: Gadget passes 0
    // for its own flags and ends with CLASS_Config from here plus CLASS_CompiledIn.
    UClass* Base = MakeClass("GadgetBase", InternalConstructor<UThing>, sizeof(UThing), nullptr,
                             CLASS_Abstract | CLASS_Config | CLASS_ReplicationList);
    // The switch is 0 just for the construction and goes back to 1 right after it, so classes made
    // later are not affected.
    GObjNoRegister = 0;
    UClass* Gadget = ConstructInPlace<UClass>(GadgetStorage, EC_NativeConstructor, uint32_t(sizeof(UThing)), 0u, Base,
                                              UObject::StaticClass(), FGuid{1, 2, 3, 4}, "Gadget", "ObjTestNative",
                                              "User", 0x04084004u, InternalConstructor<UThing>,
                                              RecordStaticConstructor);
    GObjNoRegister = 1;
    // Construction alone gives no index; that comes with RegisterPending below.
    EXPECT_EQ(Gadget->GetIndex(), INDEX_NONE);
    // Cleared so that the last check can pass only if registration itself calls the static
    // constructor.
    StaticConstructedDefaults = nullptr;

    UObject::RegisterPending();
    EXPECT_NE(Gadget->GetIndex(), INDEX_NONE);
    EXPECT_STREQ(Gadget->GetQualifiedName(), "Class ObjTestNative.Gadget");
    EXPECT_EQ(Gadget->ClassFlags, CLASS_CompiledIn | CLASS_Config);
    EXPECT_EQ(Gadget->ClassConfigName, FName(NAME_User));
    // The text "User" has become the name ClassConfigName by now, and the pointer to the text is
    // cleared.
    EXPECT_EQ(Gadget->ConfigNameText, nullptr);
    EXPECT_EQ(Gadget->ClassGuid, (FGuid{1, 2, 3, 4}));
    EXPECT_EQ(Gadget->FriendlyName, FName("Gadget"));
    EXPECT_EQ(Gadget->Defaults.Num(), static_cast<int32_t>(sizeof(UThing)));
    EXPECT_EQ(StaticConstructedDefaults, Gadget->GetDefaultObject());
}

TEST_F(Reflection, CppNamesFollowTheKindOfRecord)
{
    // Both classes are built on plain UThing, so the A prefix has to come from the record and its
    // supers, not from the compiled type.
    UClass* Actor = MakeClass("Actor", InternalConstructor<UThing>, sizeof(UThing));
    UClass* Pawn = MakeClass("Pawn", InternalConstructor<UThing>, sizeof(UThing), Actor);
    EXPECT_STREQ(UObject::StaticClass()->GetCppName(), "UObject");
    EXPECT_STREQ(Actor->GetCppName(), "AActor");
    EXPECT_STREQ(Pawn->GetCppName(), "APawn");
    EXPECT_STREQ(MakeField<UStruct>("Vector", Thing)->GetCppName(), "FVector");
}

// The parameters fill 32 bytes: A at 0, B's two elements at 8 and 16, ReturnValue at 24. Local
// follows at 32 without CPF_Parm and must not count. The expected result is therefore 3
// parameters, B's array being one, a size of 32 and a return offset of 24.
TEST_F(Reflection, FunctionRecordsRecountTheirParametersInEveryForm)
{
    auto* Function = MakeField<UFunction>("Add", Thing);
    Function->FriendlyName = Function->GetFName();
    UObjectProperty* A = MakeReference("A", Function, 0, 1, CPF_Parm);
    UObjectProperty* B = MakeReference("B", Function, 8, 2, CPF_Parm);
    UObjectProperty* Result = MakeReference("ReturnValue", Function, 24, 1, CPF_Parm | CPF_ReturnParm);
    UObjectProperty* Local = MakeReference("Local", Function, 32);
    Function->Children = A;
    A->Next = B;
    B->Next = Result;
    Result->Next = Local;
    // B's Outer is the function, so the search has to go on outward to reach the class.
    EXPECT_EQ(B->OwningClass(), Thing);
    Function->iNative = 129;
    Function->FunctionFlags = FUNC_Net | FUNC_Native;
    Function->RepOffset = 0x44;

    for (int32_t Version : {63, 64, 73})
    {
        SCOPED_TRACE(Version);
        // Wrong values go in before the save. Even a form that stored these three would hand back
        // 9, 99 and 0, so the right ones afterwards can come only from a recount.
        Function->NumParms = 9;
        Function->ParmsSize = 99;
        Function->ReturnValueOffset = 0;
        // Spoils just the fields that the record stores. The load restores them, which also gives
        // the next version of the loop its starting values.
        SaveChangeLoad(Function, Version, [&] {
            Function->iNative = 0;
            Function->FunctionFlags = 0;
            Function->RepOffset = 0;
        });
        EXPECT_EQ(Function->NumParms, 3);
        EXPECT_EQ(Function->ParmsSize, 32);
        EXPECT_EQ(Function->ReturnValueOffset, 24);
        EXPECT_EQ(Function->iNative, 129);
        EXPECT_EQ(Function->FunctionFlags, FUNC_Net | FUNC_Native);
        EXPECT_EQ(Function->RepOffset, 0x44);
    }

    auto* NoParms = MakeField<UFunction>("Tick", Thing);
    NoParms->FriendlyName = NoParms->GetFName();
    // The chain holds a local and no parameter, so the counts must be 0. The return offset must be
    // NO_OFFSET16, as 0 would be a valid place for a return value.
    NoParms->Children = Local;
    SaveChangeLoad(NoParms, 73, [] {});
    EXPECT_EQ(NoParms->NumParms, 0);
    EXPECT_EQ(NoParms->ParmsSize, 0);
    EXPECT_EQ(NoParms->ReturnValueOffset, NO_OFFSET16);
}

TEST_F(Reflection, ClassRecordsLoadWhatTheyStored)
{
    UClass* Class = MakeClass("Stored", InternalConstructor<UThing>, sizeof(UThing));
    Class->Defaults.AddZeroed(sizeof(UThing));
    Class->ClassFlags = CLASS_Config | CLASS_Localized;
    Class->ClassGuid = {5, 6, 7, 8};
    Class->ClassWithin = UPackage::StaticClass();
    Class->ClassConfigName = NAME_User;
    // Left out of the change below on purpose of the check: the load must reset it to 0, so a 12
    // afterwards would mean it was left alone.
    Class->ClassUnique = 12;
    Class->Dependencies.AddItem({Thing, 1, 2});
    Class->PackageImports.AddItem(NAME_Core);
    // Eight different bytes, so a lost or swapped half of the 64-bit mask would show.
    Class->ProbeMask = 0x0102030405060708;
    Class->LabelTableOffset = 0x20;

    SaveChangeLoad(Class, 73, [&] {
        Class->ClassFlags = 0;
        Class->ClassGuid = {};
        Class->ClassWithin = nullptr;
        Class->ClassConfigName = NAME_None;
        Class->Dependencies.Empty();
        Class->PackageImports.Empty();
        Class->ProbeMask = 0;
        Class->LabelTableOffset = 0;
    });
    EXPECT_EQ(Class->ClassFlags, CLASS_Config | CLASS_Localized);
    EXPECT_EQ(Class->ClassGuid, (FGuid{5, 6, 7, 8}));
    EXPECT_EQ(Class->ClassWithin, UPackage::StaticClass());
    EXPECT_EQ(Class->ClassConfigName, FName(NAME_User));
    EXPECT_EQ(Class->ClassUnique, 0);
    // Asserted before indexing, since a list that stayed empty has no element 0.
    ASSERT_EQ(Class->Dependencies.Num(), 1);
    EXPECT_EQ(Class->Dependencies(0).Class, Thing);
    EXPECT_EQ(Class->Dependencies(0).Word2, 2u);
    ASSERT_EQ(Class->PackageImports.Num(), 1);
    EXPECT_EQ(Class->PackageImports(0), FName(NAME_Core));
    EXPECT_EQ(Class->ProbeMask, 0x0102030405060708u);
    EXPECT_EQ(Class->LabelTableOffset, 0x20);
    EXPECT_EQ(Class->Defaults.Num(), static_cast<int32_t>(sizeof(UThing)));
    // The object in the loaded defaults has to name this class as its own.
    EXPECT_EQ(Class->GetDefaultObject()->GetClass(), Class);
}

TEST_F(Reflection, TheOldestClassFormGetsItsDefaults)
{
    UClass* Class = MakeClass("Ancient", InternalConstructor<UThing>, sizeof(UThing));
    Class->Defaults.AddZeroed(sizeof(UThing));
    Class->ClassWithin = UPackage::StaticClass();
    Class->ClassConfigName = NAME_User;
    // Nothing needs spoiling: the values set above already differ from the expected ones, so the
    // load must replace User with System and UPackage with UObject.
    SaveChangeLoad(Class, 61, [] {});
    EXPECT_EQ(Class->ClassConfigName, FName(NAME_System));
    EXPECT_EQ(Class->ClassWithin, UObject::StaticClass());
    // Compared with the whole pair, since a test for non-zero would pass with one of the two
    // flags.
    EXPECT_EQ(Class->GetFlags() & (RF_Public | RF_EditorKeep), RF_Public | RF_EditorKeep);
}

TEST_F(Reflection, ConstantsAndEnumerationsLoadTheirValues)
{
    auto* Const = MakeField<UConst>("Pi", Thing);
    Const->Value = "3.14";
    SaveChangeLoad(Const, 73, [&] { Const->Value = "0"; });
    EXPECT_STREQ(*Const->Value, "3.14");

    auto* Enum = MakeField<UEnum>("EColour", Thing);
    Enum->Names.AddItem(NAME_Red);
    Enum->Names.AddItem(NAME_Black);
    // Emptied, so the load has to bring back both the count and the order of the names.
    SaveChangeLoad(Enum, 73, [&] { Enum->Names.Empty(); });
    ASSERT_EQ(Enum->Names.Num(), 2);
    EXPECT_EQ(Enum->Names(1), FName(NAME_Black));
}

TEST_F(Reflection, ScriptCodeMustEndWhereItsSizeSays)
{
    UClass* TokenStruct = MakeClass("TokenStruct", InternalConstructor<UTokenStruct>, sizeof(UTokenStruct),
                                    UStruct::StaticClass());
    // Made from TokenStruct, so that serializing it reaches the three-byte override of
    // SerializeScriptToken.
    auto* Code = static_cast<UStruct*>(Make(TokenStruct, "Code"));
    Code->FriendlyName = Code->GetFName();
    // Six bytes are two whole tokens: the walk stops at 0, 3 and 6, exactly the script's size.
    for (uint8_t Byte : {1, 2, 3, 4, 5, 6})
        Code->Script.AddItem(Byte);
    SaveChangeLoad(Code, 73, [&] { Code->Script.Empty(); });
    ASSERT_EQ(Code->Script.Num(), 6);
    EXPECT_EQ(Code->Script(5), 6);

    // Four bytes remain. The walk still goes 0, 3, 6 and passes 4 without meeting it, which is the
    // mismatch reported; it is found while saving already.
    Code->Script.Pop();
    Code->Script.Pop();
    FObjectArchive Archive;
    EXPECT_EQ(FatalErrorOf([&] { Code->Serialize(Archive); }), "Script serialization mismatch: Got 6, expected 4");
}

// Two references to one object being deleted and one to a live object, directly and in a
// structure, found through the chains and, in the editor, through the fields.
TEST_F(Reflection, ClearingDeletedReferencesKeepsLiveOnes)
{
    UClass* DoomedClass = MakeClass("Doomed", InternalConstructor<UDoomed>, sizeof(UDoomed));
    UObject* Doomed = Make(DoomedClass, "Leaving");
    UObject* Live = Make(Thing, "Staying");

    auto* Inner = MakeField<UStruct>("Inner", Thing);
    UObjectProperty* Target = MakeReference("Target", Inner, 0);
    // Children and RefLink are separate chains for the two ways of searching, so the property is
    // hung on both.
    Inner->Children = Inner->RefLink = Target;

    auto* Holder = MakeField<UStruct>("Holder", Thing);
    // Holder covers five pointers: Pair takes slots 0 and 1, Single slot 2, and Nested slots 3 and
    // 4, one Inner each.
    UObjectProperty* Pair = MakeReference("Pair", Holder, 0, 2);
    UObjectProperty* Single = MakeReference("Single", Holder, 16);
    auto* Nested = MakeField<UStructProperty>("Nested", Holder);
    Nested->Struct = Inner;
    Nested->Offset = 24;
    Nested->ArrayDim = 2;
    Nested->ElementSize = 8;
    Holder->Children = Pair;
    Pair->Next = Single;
    Single->Next = Nested;
    Holder->RefLink = Pair;
    Pair->NextReference = Single;
    // Nested is no reference itself but contains one, so it hangs on StructLink and not on the
    // RefLink chain.
    Holder->StructLink = Nested;

    for (UBOOL Editor : {0u, 1u})
    {
        SCOPED_TRACE(Editor);
        // Refilled for each pass, because the call overwrites it. Slots 3 and 4 differ, so a walk
        // that handled just the first element of Nested, or used a wrong stride, would be seen if
        // the two were exchanged.
        UObject* Block[5] = {Doomed, Doomed, Live, Doomed, Live};
        GIsEditor = Editor;
        Holder->ClearDeletedReferences(reinterpret_cast<uint8_t*>(Block));
        // Put back at once, so that the checks and later tests do not run as the editor.
        GIsEditor = 0;
        EXPECT_THAT(Block, ElementsAre(nullptr, nullptr, Live, nullptr, Live));
    }
}

TEST_F(Reflection, PropertiesAreFoundByNameInTheStructureAndItsSupers)
{
    auto* Base = MakeField<UStruct>("Base", Thing);
    UObjectProperty* Mass = MakeReference("Mass", Base, 0);
    Base->Children = Mass;
    auto* Derived = MakeField<UStruct>("Derived", Thing);
    // The search climbs this link: Derived finds Base's Mass, while Base does not find Derived's
    // Speed. Letter case does not matter, as "MASS" and "speed" show.
    Derived->SuperField = Base;
    UObjectProperty* Speed = MakeReference("Speed", Derived, 8);
    Derived->Children = Speed;
    EXPECT_EQ(Derived->FindPropertyByName("MASS"), Mass);
    EXPECT_EQ(Derived->FindPropertyByName("speed"), Speed);
    EXPECT_EQ(Base->FindPropertyByName("Speed"), nullptr);
}

} // namespace
