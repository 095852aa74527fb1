/*
 * Checks how properties declared by compiled-in code attach to their outer, how the property
 * iterator walks a struct and its supers, and in what order the core classes are registered. The
 * fixture builds small structs by hand, and the tests then read the resulting field links
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PropertyTestSupport.h"
#include "VoRegistration.h"

namespace
{
// Declare builds a property in two steps, allocating the object and then running its constructor
// in place. The constructor call is also what links it to Outer, since no test adds it separately.
class CppProperty : public FPropertyTest
{
protected:
    // A property declared by compiled-in code in Outer, as its registration builds it.
    template<class T> T* Declare(UObject* Outer, const char* Name, int32_t Offset, const char* Category, uint32_t Flags)
    {
        UObject* Memory = UObject::AllocateObject(T::StaticClass(), Outer, FName(Name), 0, nullptr, &Error);
        return ConstructInPlace<T>(Memory, EC_CppProperty, Offset, Category, Flags);
    }

    // A field that is not a property, appended to the outer's fields.
    void AddOther(UStruct* Outer, UClass* Class, const char* Name)
    {
        // Tail points at the link rather than at a field, so an empty list needs no case of its
        // own: the new field then lands in Outer->Children.
        UField** Tail = &Outer->Children;
        while (*Tail)
            Tail = &(*Tail)->Next;
        *Tail = static_cast<UField*>(Make(Class, Name, Outer));
    }

    static std::vector<std::string> PropertyNames(UStruct* Struct, UField* First)
    {
        std::vector<std::string> Names;
        // The skip runs before the first test and after each step, because the start or the next
        // field may be null or not a property. The walk ends when Struct becomes null, not Field.
        FPropertyIterator It{Struct, First};
        for (It.SkipToProperty(); It.Struct; It.Field = It.Field->Next, It.SkipToProperty())
            Names.push_back(It.Field->GetName());
        return Names;
    }
};

TEST_F(CppProperty, CompiledInPropertyJoinsTheHeadOfItsOuter)
{
    UStruct* Record = MakeStruct("Record");
    Add<UIntProperty>(Record, "Script");
    // Script is already in the list, so Native must become the new head with Script as its Next.
    auto* Native = Declare<UIntProperty>(Record, "Native", 0x50, "Display", CPF_Config);
    EXPECT_EQ(Record->Children, Native);
    EXPECT_STREQ(Native->Next->GetName(), "Script");
    EXPECT_EQ(Native->SuperField, nullptr);
    EXPECT_EQ(Native->ArrayDim, 1);
    EXPECT_EQ(Native->Offset, 0x50);
    EXPECT_EQ(Native->PropertyFlags, CPF_Config);
    EXPECT_STREQ(*Native->Category, "Display");
}

TEST_F(CppProperty, ArrayTakesTheAddedPropertyAsItsInner)
{
    UStruct* Record = MakeStruct("Record");
    auto* List = Declare<UArrayProperty>(Record, "List", 0x48, "", 0);
    // With an array as the outer, the element goes into Inner and stays out of the record's own
    // field list. The slot holds one property, so adding a second one is fatal.
    auto* Element = Declare<UStrProperty>(List, "Element", 0, "", 0);
    EXPECT_EQ(List->Inner, Element);
    EXPECT_EQ(Record->Children, List);
    EXPECT_EQ(List->Next, nullptr);
    auto* Second = MakeInner<UStrProperty>(List);
    EXPECT_NE(FatalErrorOf([&] { List->AddCppProperty(Second); }).find("!Inner"), std::string::npos);
}

TEST_F(CppProperty, DefaultConstructedPropertyHasOneElement)
{
    UStruct* Record = MakeStruct("Record");
    EXPECT_EQ(static_cast<UProperty*>(Make(UFloatProperty::StaticClass(), "Lone", Record))->ArrayDim, 1);
}

TEST_F(CppProperty, IteratorSkipsOtherFieldsAndClimbsToSupers)
{
    UStruct* Base = MakeStruct("Base");
    Add<UIntProperty>(Base, "Inherited");
    UStruct* Empty = MakeStruct("Empty", Base);
    UStruct* Derived = MakeStruct("Derived", Empty);
    AddOther(Derived, UConst::StaticClass(), "Leading");
    Add<UIntProperty>(Derived, "Own");
    AddOther(Derived, UEnum::StaticClass(), "Trailing");
    // From Derived the walk passes over the constant and the enum, yields Own, finds nothing in
    // Empty and reaches Inherited in Base. Starting at Empty with a null field must climb in the
    // same way.
    EXPECT_EQ(PropertyNames(Derived, Derived->Children), (std::vector<std::string>{"Own", "Inherited"}));
    EXPECT_EQ(PropertyNames(Empty, nullptr), (std::vector<std::string>{"Inherited"}));

    FPropertyIterator Done{nullptr, nullptr};
    Done.SkipToProperty();
    EXPECT_EQ(Done.Struct, nullptr);
    EXPECT_EQ(Done.Field, nullptr);
}

TEST_F(CppProperty, CoreClassesExportNewestFirstInRegistrationOrder)
{
    const std::vector<std::string> Order = {
        "autoclassUField", "autoclassUStruct", "autoclassUState", "autoclassUClass", "autoclassUFunction",
        "autoclassUConst", "autoclassUPackageMap", "autoclassUObject", "autoclassUEnum", "autoclassUPackage",
        "autoclassUProperty", "autoclassUByteProperty", "autoclassUIntProperty", "autoclassUBoolProperty",
        "autoclassUFloatProperty", "autoclassUObjectProperty", "autoclassUClassProperty", "autoclassUNameProperty",
        "autoclassUStrProperty", "autoclassUFixedArrayProperty", "autoclassUArrayProperty", "autoclassUMapProperty",
        "autoclassUStructProperty"};
    std::vector<std::string> Found;
    for (FNativeExportEntry* Entry = GNativeExports; Entry; Entry = Entry->Next)
    {
        const bool IsCoreClass = std::find(Order.begin(), Order.end(), Entry->Symbol) != Order.end();
        // Inserting at the front turns the newest-first list round: entries met as C, B, A end up
        // as A, B, C. A class missing from the list or registered twice fails the comparison, but
        // a Core export that Order does not name is passed over.
        if (std::string(Entry->PackageName) == "Core" && IsCoreClass)
            Found.insert(Found.begin(), Entry->Symbol);
    }
    EXPECT_EQ(Found, Order);
}
}
