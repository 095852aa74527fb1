/*
 * Exercises properties over raw memory: where linking places them, which inner properties it
 * refuses, and how values are compared, copied, destroyed, sent and declared in C++. Structs are
 * built by hand, and one that is held by another is linked first, because its size feeds the
 * holder's layout. Tests that need values then reach them at the offsets linking assigned, in
 * plain byte blocks that start zeroed. The vector and rotator tests share an archive that logs
 * each number with its bound and can play the numbers back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FStringOutputDevice.h"
#include "VoPackageMap.h"
#include "PropertyTestSupport.h"

namespace
{
class Property : public FPropertyTest
{
};

// Records the integers and bits of a network form, and plays them back when loading.
class FBitRecorder : public FArchive
{
public:
    // When loading, the bound is ignored and the next recorded number is handed out, so loads must
    // ask for values in the order they were sent.
    void SerializeInt(uint32_t& Value, uint32_t Max) override
    {
        if (Loading)
            Value = Ints[Next++];
        else
            Ints.push_back(Value), Maxes.push_back(Max);
    }
    // One byte is handled at a time, so LengthBits must lie between 1 and 8. The bound logged is
    // the number of values the bits can hold: 1 bit logs 2, and 8 bits log 256.
    void SerializeBits(void* V, int32_t LengthBits) override
    {
        uint8_t& Byte = *static_cast<uint8_t*>(V);
        if (Loading)
            Byte = static_cast<uint8_t>(Ints[Next++]);
        else
            Ints.push_back(Byte & ((1u << LengthBits) - 1)), Maxes.push_back(1u << LengthBits);
    }
    void Serialize(void* V, int32_t Length) override
    {
        // A longer run would lose all but its first byte, so it fails the test and is not
        // recorded.
        ASSERT_EQ(Length, 1);
        SerializeBits(V, 8);
    }

    // Ints and Maxes grow together, one entry per number sent. Next counts the entries played back
    // and is not moved by sending, so a recorder can be switched to loading without a rewind.
    std::vector<uint32_t> Ints;
    std::vector<uint32_t> Maxes;
    size_t Next = 0;
};

TEST_F(Property, StructLayoutPlacesMembersAtTheirAlignment)
{
    UStruct* Mixed = MakeStruct("Mixed");
    auto* A = Add<UIntProperty>(Mixed, "A");
    auto* B = Add<UByteProperty>(Mixed, "B");
    auto* C = Add<UIntProperty>(Mixed, "C");
    Link(Mixed);
    EXPECT_EQ(A->Offset, 0);
    // The byte follows the first int directly, and the next int moves from 5 up to 8.
    EXPECT_EQ(B->Offset, 4);
    EXPECT_EQ(C->Offset, 8);
    EXPECT_EQ(Mixed->PropertiesSize, 12);

    UStruct* OneByte = MakeStruct("OneByte");
    Add<UByteProperty>(OneByte, "Only");
    Link(OneByte);
    // Even a single byte fills four, because the size of a struct is rounded up.
    EXPECT_EQ(OneByte->PropertiesSize, 4);
}

TEST_F(Property, FirstPropertyAfterAnOddSizedSuperIsAligned)
{
    UStruct* Base = MakeStruct("Base");
    // The size is set by hand and Base is left unlinked, so that it stays at 74. The derived int
    // must then move up to 76 and end at 80.
    Base->PropertiesSize = 74;
    UStruct* Derived = MakeStruct("Derived", Base);
    auto* First = Add<UIntProperty>(Derived, "First");
    FArchive Plain;
    Derived->Link(Plain, 1);
    EXPECT_EQ(First->Offset, 76);
    EXPECT_EQ(Derived->PropertiesSize, 80);
}

TEST_F(Property, BoolsPackThirtyTwoToAWordExceptInParameters)
{
    UStruct* Flags = MakeStruct("Flags");
    std::vector<UBoolProperty*> Bools;
    // One more than a word has bits, so the last bool has to open a second word at offset 4 with
    // its mask back at 1.
    for (int32_t i = 0; i < 33; i++)
        Bools.push_back(Add<UBoolProperty>(Flags, *FString::Printf("B%i", i)));
    Link(Flags);
    for (int32_t i = 0; i < 32; i++)
    {
        EXPECT_EQ(Bools[i]->Offset, 0) << i;
        EXPECT_EQ(Bools[i]->BitMask, 1u << i) << i;
    }
    EXPECT_EQ(Bools[32]->Offset, 4);
    EXPECT_EQ(Bools[32]->BitMask, 1u);

    UObject* State = Make(UState::StaticClass(), "Owner");
    auto* Function = static_cast<UFunction*>(Make(UFunction::StaticClass(), "Call", State));
    std::vector<UBoolProperty*> Parms;
    // A parameter gets a word of its own with mask 1, so P3 sits at offset 12 and does not share
    // the first word.
    for (int32_t i = 0; i < 8; i++)
        Parms.push_back(Add<UBoolProperty>(Function, *FString::Printf("P%i", i), 1, CPF_Parm));
    Link(Function);
    for (int32_t i = 0; i < 8; i++)
    {
        EXPECT_EQ(Parms[i]->Offset, 4 * i);
        EXPECT_EQ(Parms[i]->BitMask, 1u);
    }
}

// A package's array whose inner property is the array itself linked itself until the stack
// ran out; any nesting past the limit is refused the same way.
TEST_F(Property, AnArrayThatHoldsItselfIsRefused)
{
    UStruct* Holder = MakeStruct("Holder");
    auto* List = Add<UArrayProperty>(Holder, "List");
    // The property is now its own inner, so following the chain of inner properties would never
    // reach an end.
    List->Inner = List;
    const std::string Error = FatalErrorOf([&] { Link(Holder); });
    // One message covers both causes, since a ring looks like nesting without end once the depth
    // limit is passed.
    EXPECT_NE(Error.find("its inner properties nest more than 32 deep, or hold it"), std::string::npos) << Error;
}

// A package's property of no elements was laid out at its structure's end and then destroyed
// there, past the end of every block of the structure.
TEST_F(Property, APropertyOfNoElementsIsRefused)
{
    UStruct* Holder = MakeStruct("Holder");
    Add<UIntProperty>(Holder, "Count");
    auto* List = Add<UArrayProperty>(Holder, "List");
    List->Inner = MakeInner<UIntProperty>(List);
    // Set after the property is added and before linking, which is the step that must refuse it.
    List->ArrayDim = 0;
    const std::string Error = FatalErrorOf([&] { Link(Holder); });
    EXPECT_NE(Error.find("property List has 0 elements"), std::string::npos) << Error;
}

// A package's array whose inner string property had 34 elements destroyed 34 strings at
// each element of the array, past its last.
TEST_F(Property, AnInnerPropertyOfSeveralElementsIsRefused)
{
    UStruct* Holder = MakeStruct("Holder");
    auto* List = Add<UArrayProperty>(Holder, "List");
    List->Inner = MakeInner<UStrProperty>(List);
    // An inner property describes a single element, and how many there are is kept in the array
    // value itself.
    List->Inner->ArrayDim = 34;
    const std::string Error = FatalErrorOf([&] { Link(Holder); });
    EXPECT_NE(Error.find("its inner property has 34 elements"), std::string::npos) << Error;
}

// A package's array whose inner was a member of the same class placed that member again, as
// the element at 0, and then at the array's own offset: two values at one place.
TEST_F(Property, AnInnerPropertyOfAnotherOuterIsRefused)
{
    UStruct* Holder = MakeStruct("Holder");
    auto* Label = Add<UStrProperty>(Holder, "Label");
    auto* List = Add<UArrayProperty>(Holder, "List");
    // Label has Holder as its outer, whereas MakeInner makes a property whose outer is the array.
    List->Inner = Label;
    const std::string Error = FatalErrorOf([&] { Link(Holder); });
    EXPECT_NE(Error.find("its inner property Label belongs to Holder"), std::string::npos) << Error;
}

TEST_F(Property, IdenticalFollowsEachTypesRule)
{
    UStruct* Holder = MakeStruct("Holder");
    auto* Text = Add<UStrProperty>(Holder, "Text");
    auto* Number = Add<UFloatProperty>(Holder, "Number");
    auto* List = Add<UArrayProperty>(Holder, "List");
    List->Inner = MakeInner<UIntProperty>(List);
    Link(Holder);

    FString Upper("Hello"), Lower("hELLO"), Empty;
    // Strings compare without regard to case, and a null second value stands for the empty
    // default.
    EXPECT_TRUE(Text->Identical(&Upper, &Lower));
    EXPECT_TRUE(Text->Identical(&Empty, nullptr));
    EXPECT_FALSE(Text->Identical(&Upper, nullptr));

    const float NaN = std::nanf("");
    // Floats compare by value and not by bytes, so a NaN differs even from itself.
    EXPECT_FALSE(Number->Identical(&NaN, &NaN));

    TArray<int32_t> None, OneZero;
    OneZero.AddItem(0);
    EXPECT_TRUE(List->Identical(&None, nullptr));
    // Null counts as an array of no elements. One element of 0 therefore differs from it, because
    // the lengths are unequal even though the element holds a default.
    EXPECT_FALSE(List->Identical(&OneZero, nullptr));
}

TEST_F(Property, BoolCopyMovesOneBit)
{
    UStruct* Flags = MakeStruct("Flags");
    Add<UBoolProperty>(Flags, "First");
    auto* Second = Add<UBoolProperty>(Flags, "Second");
    Link(Flags);
    // Second owns the bit 0x2. The source has First's bit clear, yet the destination keeps its
    // own, so 0xFFFF0001 becomes 0xFFFF0003.
    const uint32_t Source = 0x2;
    uint32_t Dest = 0xFFFF0001;
    Second->CopySingleValue(&Dest, &Source);
    EXPECT_EQ(Dest, 0xFFFF0003u);
    // Each bit but Second's is set here, so the copy must clear that one bit and leave the zeros
    // in the destination alone.
    const uint32_t Clear = 0xFFFFFFFD;
    Second->CopySingleValue(&Dest, &Clear);
    EXPECT_EQ(Dest, 0xFFFF0001u);
}

TEST_F(Property, DestroyingStructValuesFreesEveryString)
{
    UStruct* Named = MakeStruct("Named");
    Add<UStrProperty>(Named, "Label");
    Link(Named);
    UStruct* Holder = MakeStruct("Holder");
    // The strings are reached by two routes: a member of two struct elements, and an array whose
    // elements are structs.
    auto* Pair = Add<UStructProperty>(Holder, "Pair", 2);
    Pair->Struct = Named;
    auto* List = Add<UArrayProperty>(Holder, "List");
    auto* Inner = MakeInner<UStructProperty>(List);
    Inner->Struct = Named;
    List->Inner = Inner;
    Link(Holder);
    // Destruction follows this chain, so a member that holds strings but is missing from it would
    // leak them.
    ASSERT_EQ(Holder->ConstructorLink, Pair);
    ASSERT_EQ(Pair->ConstructorLinkNext, List);

    // Zeroed bytes serve as empty strings, which is why text can be assigned below without
    // constructing the strings first.
    std::vector<uint8_t> Block(Holder->PropertiesSize);
    auto* Strings = reinterpret_cast<FString*>(Block.data() + Pair->Offset);
    Strings[0] = "one";
    Strings[1] = "two";
    // Named holds one string and nothing else, so an array of it can be viewed as an array of
    // strings.
    auto* Array = reinterpret_cast<TArray<FString>*>(Block.data() + List->Offset);
    new (Array) TArray<FString>();
    Array->AddItem(FString("three"));
    Array->AddItem(FString("four"));
    Holder->DestroyValues(Block.data());
    // The block outlives the destroyed values, and they must be left empty so that no pointer to
    // freed text remains in it.
    EXPECT_EQ(Strings[0].Num(), 0);
    EXPECT_EQ(Strings[1].Num(), 0);
    EXPECT_EQ(Array->Num(), 0);
    EXPECT_EQ(Array->GetData(), nullptr);
}

TEST_F(Property, VectorTravelsBiasedInTheBitsItNeeds)
{
    UStruct* Vector = MakeStruct("Vector");
    for (const char* Name : {"X", "Y", "Z"})
        Add<UFloatProperty>(Vector, Name);
    Link(Vector);
    UStruct* Holder = MakeStruct("Holder");
    auto* Location = Add<UStructProperty>(Holder, "Location");
    Location->Struct = Vector;
    Link(Holder);
    UPackageMap* Map = static_cast<UPackageMap*>(Make(UPackageMap::StaticClass(), "Map"));

    // The first number n tells how wide the components are: each then travels below 2^(n+2) with
    // 2^(n+1) added. For 100.4 n is 6, so the bound is 256 and the bias 128: 100 goes as 228, -3
    // as 125 and 0 as 128. For the zero vector n is 0, so the bound is 4 and each component goes
    // as 2. Fractions are lost on the way.
    struct FCase
    {
        float In[3];
        std::vector<uint32_t> Ints, Maxes;
        float Out[3];
    } Cases[] = {
        {{100.4f, -3.f, 0.f}, {6, 228, 125, 128}, {16, 256, 256, 256}, {100.f, -3.f, 0.f}},
        {{0.f, 0.f, 0.f}, {0, 2, 2, 2}, {16, 4, 4, 4}, {0.f, 0.f, 0.f}},
    };
    for (FCase& Case : Cases)
    {
        FBitRecorder Sent;
        EXPECT_TRUE(Location->NetSerializeItem(Sent, Map, Case.In));
        EXPECT_EQ(Sent.Ints, Case.Ints);
        EXPECT_EQ(Sent.Maxes, Case.Maxes);
        // From here on the same recorder plays its numbers back, starting at the first because
        // sending never moved its read position.
        Sent.Loading = 1;
        float Received[3] = {9.f, 9.f, 9.f};
        Location->NetSerializeItem(Sent, Map, Received);
        for (int32_t i = 0; i < 3; i++)
            EXPECT_EQ(Received[i], Case.Out[i]);
    }
}

TEST_F(Property, RotatorTravelsItsSecondBytes)
{
    UStruct* Rotator = MakeStruct("Rotator");
    for (const char* Name : {"Pitch", "Yaw", "Roll"})
        Add<UIntProperty>(Rotator, Name);
    Link(Rotator);
    UStruct* Holder = MakeStruct("Holder");
    auto* Rotation = Add<UStructProperty>(Holder, "Rotation");
    Rotation->Struct = Rotator;
    Link(Holder);
    UPackageMap* Map = static_cast<UPackageMap*>(Make(UPackageMap::StaticClass(), "Map"));

    // Each angle sends one bit saying whether its second byte is non-zero, and then that byte only
    // if it is. 0x1234 goes as 1 and 0x12, while 0 and 0x00FF both go as a single 0.
    int32_t Sent[3] = {0x1234, 0, 0x00FF};
    FBitRecorder Stream;
    Rotation->NetSerializeItem(Stream, Map, Sent);
    EXPECT_EQ(Stream.Ints, (std::vector<uint32_t>{1, 0x12, 0, 0}));
    EXPECT_EQ(Stream.Maxes, (std::vector<uint32_t>{2, 256, 2, 2}));
    Stream.Loading = 1;
    // The 7s show that a 0 bit makes the receiver store zero and not keep the old angle.
    int32_t Received[3] = {7, 7, 7};
    Rotation->NetSerializeItem(Stream, Map, Received);
    // The low byte is not sent, so 0x1234 comes back as 0x1200.
    EXPECT_EQ(Received[0], 0x1200);
    EXPECT_EQ(Received[1], 0);
    EXPECT_EQ(Received[2], 0);
}

TEST_F(Property, ExportCppWritesCompiledDeclarations)
{
    UStruct* Holder = MakeStruct("Holder");
    auto* Ints = Add<UArrayProperty>(Holder, "Ints");
    Ints->Inner = MakeInner<UIntProperty>(Ints);
    auto* Floats = Add<UFixedArrayProperty>(Holder, "Floats");
    Floats->Inner = MakeInner<UFloatProperty>(Floats);
    // A fixed array's count is written with its type, as in FLOAT[3] Floats, while the dimension
    // of an ordinary property such as Count follows its name.
    Floats->Count = 3;
    // The same string type is declared in three ways: a constant reference as a parameter, a plain
    // reference as an out parameter, and FStringNoInit as a member.
    auto* Name = Add<UStrProperty>(Holder, "Name", 1, CPF_Parm);
    auto* OutName = Add<UStrProperty>(Holder, "OutName", 1, CPF_Parm | CPF_OutParm);
    auto* Flag = Add<UBoolProperty>(Holder, "bFlag");
    auto* Count = Add<UIntProperty>(Holder, "Count", 4);
    auto* Text = Add<UStrProperty>(Holder, "Text");
    auto* Owner = Add<UObjectProperty>(Holder, "Owner");
    Owner->PropertyClass = UClass::StaticClass();
    auto* Kind = Add<UClassProperty>(Holder, "Kind");

    struct FCase
    {
        UProperty* Property;
        bool IsParm;
        const char* Text;
    } Cases[] = {
        {Ints, false, "TArray<INT> Ints"},
        {Floats, false, "FLOAT[3] Floats"},
        {Name, true, "const FString& Name"},
        {OutName, true, "FString& OutName"},
        {Flag, false, "BITFIELD bFlag:1"},
        {Count, false, "INT Count[4]"},
        {Text, false, "FStringNoInit Text"},
        {Owner, false, "class UClass* Owner"},
    };
    for (const FCase& Case : Cases)
    {
        FStringOutputDevice Out;
        // Holder is not linked in this test, so the declarations rest on types, flags and counts
        // and not on offsets.
        Case.Property->ExportCpp(Out, 0, Case.IsParm);
        EXPECT_STREQ(*Out, Case.Text);
    }
    EXPECT_EQ(Kind->GetTypeId(), 5);
    EXPECT_EQ(Ints->GetTypeId(), 9);
    EXPECT_EQ(Text->GetTypeId(), 13);
}

TEST_F(Property, UntaggedValuesRoundTrip)
{
    UStruct* Record = MakeStruct("Record");
    auto* Count = Add<UIntProperty>(Record, "Count");
    auto* Label = Add<UStrProperty>(Record, "Label");
    auto* List = Add<UArrayProperty>(Record, "List");
    List->Inner = MakeInner<UStrProperty>(List);
    Add<UIntProperty>(Record, "Skipped", 1, CPF_Native);
    Link(Record);

    // Both blocks start zeroed, so their strings and arrays begin empty and can be assigned or
    // loaded into directly.
    std::vector<uint8_t> Saved(Record->PropertiesSize), Loaded(Record->PropertiesSize);
    *reinterpret_cast<int32_t*>(Saved.data() + Count->Offset) = 42;
    *reinterpret_cast<FString*>(Saved.data() + Label->Offset) = "label";
    reinterpret_cast<TArray<FString>*>(Saved.data() + List->Offset)->AddItem(FString("element"));
    FObjectArchive Archive;
    Archive.Saving = 1;
    Record->SerializeValuesUntagged(Archive, Saved.data());
    // Saving is turned off before the archive is turned round, so that the second pass only reads.
    Archive.Saving = 0;
    Archive.StartLoading();
    Record->SerializeValuesUntagged(Archive, Loaded.data());
    EXPECT_TRUE(StructCompare(Record, Saved.data(), Loaded.data()));
    // The element is read directly as well, so that the round trip does not rest on the comparison
    // alone.
    EXPECT_STREQ(*(*reinterpret_cast<TArray<FString>*>(Loaded.data() + List->Offset))(0), "element");
    // The byte vectors run no destructors for what lies in them, and each block owns its own
    // strings, so both must be destroyed.
    Record->DestroyValues(Saved.data());
    Record->DestroyValues(Loaded.data());
}
}
