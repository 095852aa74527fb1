// Value forms of the less common property kinds: planes on the network, maps (which script
// declares but whose values nothing moves), and class references read from text.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FStringOutputDevice.h"
#include "VoPackageMap.h"
#include "PropertyTestSupport.h"

namespace
{
class PropertyForms : public FPropertyTest
{
protected:
    // Plane is linked before Holder, because a struct member can be laid out only once the size of
    // its struct is known.
    UStructProperty* PlaneProperty()
    {
        UStruct* Plane = MakeStruct("Plane");
        for (const char* Name : {"X", "Y", "Z", "W"})
            Add<UFloatProperty>(Plane, Name);
        Link(Plane);
        UStruct* Holder = MakeStruct("Holder");
        auto* Property = Add<UStructProperty>(Holder, "Surface");
        Property->Struct = Plane;
        Link(Holder);
        return Property;
    }

    UPackageMap* PackageMap() { return static_cast<UPackageMap*>(Make(UPackageMap::StaticClass(), "Map")); }
};

// Each component is rounded (halves to even, NaN to 0) and travels as 16 signed bits.
TEST_F(PropertyForms, PlaneTravelsAsFourSignedWords)
{
    UStructProperty* Surface = PlaneProperty();
    UPackageMap* Map = PackageMap();
    float Sent[4] = {2.5f, -3.5f, NAN, -32768.f};
    FObjectArchive Stream;
    EXPECT_TRUE(Surface->NetSerializeItem(Stream, Map, Sent));
    // Low byte first: 2.5 rounds to 2 (02 00), -3.5 to -4 (FC FF), NaN gives 0, and -32768 is the
    // lowest value that 16 signed bits hold (00 80).
    EXPECT_EQ(Stream.Bytes, (std::vector<uint8_t>{0x02, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0x00, 0x80}));
    // Rounding must happen on a copy, since sending may not alter the sender's value.
    EXPECT_EQ(Sent[0], 2.5f);

    Stream.StartLoading();
    // The 9s would show up in any component that loading failed to write.
    float Received[4] = {9.f, 9.f, 9.f, 9.f};
    EXPECT_TRUE(Surface->NetSerializeItem(Stream, Map, Received));
    EXPECT_EQ(Received[0], 2.f);
    EXPECT_EQ(Received[1], -4.f);
    EXPECT_EQ(Received[2], 0.f);
    EXPECT_EQ(Received[3], -32768.f);
}

TEST_F(PropertyForms, MapsAreLaidOutButTheirValuesNeverMove)
{
    UStruct* Holder = MakeStruct("Holder");
    auto* Lookup = Add<UMapProperty>(Holder, "Lookup");
    // The key and value properties are made with the map itself as their outer, as inner
    // properties of arrays are in the other tests.
    Lookup->Key = MakeInner<UIntProperty>(Lookup);
    Lookup->Value = MakeInner<UStrProperty>(Lookup);
    auto* NativeLookup = Add<UMapProperty>(Holder, "NativeLookup", 1, CPF_Native);
    NativeLookup->Key = MakeInner<UNameProperty>(NativeLookup);
    NativeLookup->Value = MakeInner<UIntProperty>(NativeLookup);
    Link(Holder);

    // The map's size does not depend on its key and value types: this one maps ints to strings,
    // yet is measured against a map of ints to ints.
    EXPECT_EQ(Lookup->ElementSize, static_cast<int32_t>(sizeof(TMap<int32_t, int32_t>)));
    EXPECT_EQ(Lookup->Offset, 0);
    // A native map still takes up room in the layout. What the flag changes is that the map is not
    // marked as needing construction and destruction.
    EXPECT_EQ(NativeLookup->Offset, Lookup->ElementSize);
    EXPECT_TRUE(Lookup->PropertyFlags & CPF_NeedCtorLink);
    EXPECT_FALSE(NativeLookup->PropertyFlags & CPF_NeedCtorLink);
    EXPECT_EQ(Lookup->GetTypeId(), 14);

    FStringOutputDevice Cpp;
    Lookup->ExportCppType(Cpp);
    EXPECT_STREQ(*Cpp, "TMap<INT,FString>");

    // Nothing is written, copied, exported or imported; any two values are identical.
    std::vector<uint8_t> Value(Lookup->ElementSize, 0x5A);
    const std::vector<uint8_t> Before = Value;
    // The two fill patterns differ, so a copy would show in the final comparison with Before, and
    // Identical must answer true without looking at the bytes.
    std::vector<uint8_t> Other(Lookup->ElementSize, 0x11);
    FObjectArchive Stream;
    Lookup->SerializeItem(Stream, Value.data());
    EXPECT_TRUE(Lookup->NetSerializeItem(Stream, PackageMap(), Value.data()));
    EXPECT_TRUE(Stream.Bytes.empty());
    Lookup->CopySingleValue(Value.data(), Other.data());
    EXPECT_TRUE(Lookup->Identical(Value.data(), Other.data()));
    // The old text proves that exporting writes a terminator at the start instead of leaving the
    // buffer alone.
    char Text[64] = "unchanged";
    Lookup->ExportTextItem(Text, sizeof(Text), Value.data(), nullptr, 0);
    EXPECT_STREQ(Text, "");
    const char* Input = "(1=\"One\")";
    // This compares addresses: the import succeeds without consuming a character, where null would
    // mean failure.
    EXPECT_EQ(Lookup->ImportText(Input, Value.data(), 0), Input);
    EXPECT_EQ(Value, Before);
}

// A class reference takes only classes that are its meta-class or derive from it; anything
// else found becomes None and the import still succeeds.
TEST_F(PropertyForms, ClassReferencesFromTextHonourTheMetaClass)
{
    UClass* Meta = MakeClass("Weapon", UObject::ClassConstructor, sizeof(UObject));
    // Rifle derives from Weapon and so qualifies, while Shield is a class with no tie to Weapon.
    UClass* Derived = MakeClass("Rifle", UObject::ClassConstructor, sizeof(UObject), Meta);
    MakeClass("Shield", UObject::ClassConstructor, sizeof(UObject));
    UStruct* Holder = MakeStruct("Holder");
    auto* Kind = Add<UClassProperty>(Holder, "Kind");
    // The value held is itself a class object, so the property's class is UClass, and the
    // meta-class then narrows which classes are accepted.
    Kind->PropertyClass = UClass::StaticClass();
    Kind->MetaClass = Meta;
    Link(Holder);

    struct FCase
    {
        const char* Text;
        UObject* Expected;
        const char* Rest; // null when the import fails
    };
    // The first two cases stop at the comma and the parenthesis, which are left for whoever parses
    // the surrounding list or struct. Package'ObjTest' names an object that exists but is no
    // class, so it becomes None with success. ObjTest.NoSuchClass finds nothing and fails.
    const FCase Cases[] = {
        {"Class'ObjTest.Rifle',", Derived, ","},
        {"ObjTest.Rifle)", Derived, ")"},
        {"ObjTest.Weapon", Meta, ""},
        {"Class'ObjTest.Shield'", nullptr, ""},
        {"ObjTest.Shield", nullptr, ""},
        {"Package'ObjTest'", nullptr, ""},
        {"None", nullptr, ""},
        {"ObjTest.NoSuchClass", nullptr, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        // Starting from Derived shows that the value really was overwritten in the cases that
        // expect null, including the one whose import fails.
        UObject* Value = Derived;
        const char* Rest = Kind->ImportText(Case.Text, reinterpret_cast<uint8_t*>(&Value), 0);
        if (Case.Rest)
            EXPECT_STREQ(Rest, Case.Rest) << Case.Text;
        else
            EXPECT_EQ(Rest, nullptr) << Case.Text;
        EXPECT_EQ(Value, Case.Expected) << Case.Text;
    }

    UObject* Value = Derived;
    // An unknown class before the quote also fails, but here the old value stays, unlike after a
    // path that finds nothing.
    EXPECT_EQ(Kind->ImportText("NoSuchClass'ObjTest.Rifle'", reinterpret_cast<uint8_t*>(&Value), 0), nullptr);
    EXPECT_EQ(Value, Derived);
}
}
