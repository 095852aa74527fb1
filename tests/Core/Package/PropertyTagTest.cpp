// Property tags and tagged serialisation: the stored bytes of each tag form, and reading
// them back past unknown, mismatching and damaged tags.
#include <algorithm>
#include <cstring>

#include "Package/VoPropTag.h"
#include "PropertyTestSupport.h"
#include "VoMath.h"

namespace
{
using FBytes = std::vector<uint8_t>;

// Bytes in memory with a name table of its own, as a package has: names travel as packed
// indices into it, object references as packed indices into a table of objects.
class FTableArchive : public FArchive
{
public:
    // Slot 0 of each table is reserved for None and null, so either one is stored as the single
    // byte 0x00.
    FTableArchive()
    {
        Saving = 1;
        Persistent = 1;
        Names.push_back(NAME_None);
        Objects.push_back(nullptr);
    }

    // Rewinds without touching the bytes or the tables, so the same data can be read more than
    // once.
    void StartLoading()
    {
        Saving = 0;
        Loading = 1;
        Position = 0;
    }

    void Serialize(void* V, int32_t Length) override
    {
        if (Saving)
        {
            Bytes.insert(Bytes.end(), static_cast<uint8_t*>(V), static_cast<uint8_t*>(V) + Length);
            return;
        }
        // Throws a std::string on purpose of type: the handlers below catch const char*, so an
        // overrun here can't pass for the load error a test expects.
        if (Position + Length > Bytes.size())
            throw std::string("read past the end");
        std::memcpy(V, Bytes.data() + Position, Length);
        Position += Length;
    }
    int32_t MapName(FName* Name) override { return IndexOf(Names, *Name); }
    int32_t MapObject(UObject* Object) override { return IndexOf(Objects, Object); }
    FArchive& operator<<(FName& Name) override
    {
        // While loading, the mapped index is a mere placeholder that the packed read overwrites.
        // The at() call then throws if the stored index is outside the table.
        int32_t Index = MapName(&Name);
        SerializePackedIndex(Index);
        Name = Names.at(Index);
        return *this;
    }
    FArchive& operator<<(UObject*& Object) override
    {
        int32_t Index = MapObject(Object);
        SerializePackedIndex(Index);
        Object = Objects.at(Index);
        return *this;
    }
    int32_t Tell() override { return static_cast<int32_t>(Saving ? Bytes.size() : Position); }
    int32_t TotalSize() override { return static_cast<int32_t>(Bytes.size()); }
    // Moves the reading position only. While saving, Serialize appends at the end whatever was
    // sought, so a size can't be patched in afterwards.
    void Seek(int32_t InPos) override { Position = InPos; }

    // The bytes behind the first name: the tag after its name index.
    FBytes AfterName(size_t Count) const { return FBytes(Bytes.begin() + 1, Bytes.begin() + 1 + Count); }

    FBytes Bytes;
    std::vector<FName> Names;
    std::vector<UObject*> Objects;

private:
    // Gives an unknown item the next free index, so indices follow the order of first use. The
    // expected bytes in the tests depend on that order.
    template<class T> int32_t IndexOf(std::vector<T>& Table, const T& Item)
    {
        for (size_t i = 0; i < Table.size(); i++)
        {
            if (Table[i] == Item)
                return static_cast<int32_t>(i);
        }
        Table.push_back(Item);
        return static_cast<int32_t>(Table.size() - 1);
    }

    size_t Position = 0;
};

// Tests add properties to Values, call Block() to lay them out and get zeroed Data, set values
// through At(), then Save() into Archive and Load() into a separate block. The blocks are plain
// bytes, so no constructor or destructor runs for the values in them.
class PropertyTag : public FPropertyTest
{
protected:
    void SetUp() override
    {
        FPropertyTest::SetUp();
        Values = MakeStruct("Values");
        Vector = MakeStruct("Vector");
        for (const char* Axis : {"X", "Y", "Z"})
            Add<UFloatProperty>(Vector, Axis);
        Link(Vector);
    }

    // Links Values and gives a zeroed block of its size.
    std::vector<uint8_t>& Block()
    {
        // Linking comes first because it settles PropertiesSize. Properties added later need
        // another call, which also discards the old values.
        Link(Values);
        Data.assign(Values->PropertiesSize, 0);
        return Data;
    }

    // With no defaults class, zero counts as the default and only other values are stored. Bytes
    // are appended to what Archive already holds.
    FTableArchive& Save(UClass* DefaultsClass = nullptr)
    {
        Values->SerializeTaggedValues(Archive, Data.data(), DefaultsClass);
        return Archive;
    }

    // Reads Archive's bytes back into a fresh zeroed block.
    std::vector<uint8_t> Load()
    {
        // Sized like Data, so this fits only while Values keeps the layout Block() gave it. A test
        // that rebuilds the structure must size its own block.
        std::vector<uint8_t> Loaded(Data.size(), 0);
        Archive.StartLoading();
        Values->SerializeTaggedValues(Archive, Loaded.data(), nullptr);
        return Loaded;
    }

    template<class T> T& At(std::vector<uint8_t>& Block, UProperty* Property, int32_t Index = 0)
    {
        return *reinterpret_cast<T*>(Block.data() + Property->Offset + Index * Property->ElementSize);
    }

    bool Logged(const std::string& Text) const
    {
        return std::find(Log.Texts.begin(), Log.Texts.end(), Text) != Log.Texts.end();
    }

    UStruct* Values = nullptr;
    UStruct* Vector = nullptr;
    std::vector<uint8_t> Data;
    FTableArchive Archive;
};
}

TEST(PackedIndex, TheFifthByteKeepsOnlyTheBitsThatFit)
{
    FObjectArchive Full;
    FObjectArchive Fitting;
    // These four bytes carry 6 + 7 + 7 + 7 = 27 bits, which leaves room for five more in a 32-bit
    // value. Of the last byte only 0x1F fits, so 0xFF must read the same.
    for (uint8_t Byte : {0x7F, 0xFF, 0xFF, 0xFF})
    {
        Full.Serialize(&Byte, 1);
        Fitting.Serialize(&Byte, 1);
    }
    uint8_t FullLast = 0xFF;
    uint8_t FittingLast = 0x1F;
    Full.Serialize(&FullLast, 1);
    Fitting.Serialize(&FittingLast, 1);
    Full.StartLoading();
    Fitting.StartLoading();
    // The two start values differ, so the comparison can't succeed if neither read stores
    // anything.
    int32_t FromFull = 0;
    int32_t FromFitting = 1;
    Full.SerializePackedIndex(FromFull);
    Fitting.SerializePackedIndex(FromFitting);
    EXPECT_EQ(FromFull, FromFitting);
    EXPECT_EQ(Full.Tell(), 5);
}

TEST_F(PropertyTag, ValuesEqualToTheDefaultsStoreTheNoneTagAlone)
{
    Add<UIntProperty>(Values, "Health");
    Block();
    Save();
    EXPECT_EQ(Archive.Bytes, FBytes{0x00});
}

TEST_F(PropertyTag, StoredFormsOfEachTagKind)
{
    auto* Health = Add<UIntProperty>(Values, "Health");
    // Large enough for all three widths of element index: 3 takes one byte, 200 two and 20000
    // four.
    auto* Scores = Add<UIntProperty>(Values, "Scores", 20001);
    auto* Location = Add<UStructProperty>(Values, "Location");
    Location->Struct = Vector;
    Block();
    At<int32_t>(Data, Health) = 5;
    At<int32_t>(Data, Scores, 3) = 1;
    At<int32_t>(Data, Scores, 200) = 1;
    At<int32_t>(Data, Scores, 20000) = 1;
    At<FVector>(Data, Location) = FVector(1, 2, 3);
    Save();
    // Name indices: 1 Health, 2 Scores, 3 Location, 4 Vector; then the None tag.
    const FBytes Expected = {
        0x01, 0x22, 0x05, 0x00, 0x00, 0x00,
        0x02, 0xA2, 0x03, 0x01, 0x00, 0x00, 0x00,
        0x02, 0xA2, 0x80, 0xC8, 0x01, 0x00, 0x00, 0x00,
        0x02, 0xA2, 0xC0, 0x00, 0x4E, 0x20, 0x01, 0x00, 0x00, 0x00,
        0x03, 0x3A, 0x04, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,
        0x00};
    // In an info byte the low four bits are the type, bits 4 to 6 the size code and bit 7 marks an
    // element index. So 0x22 is an int of 4 bytes and 0xA2 the same with an index. Wider indices
    // go high byte first: 200 is 80 C8 and 20000 is C0 00 4E 20. Elements that are still zero get
    // no tag.
    EXPECT_EQ(Archive.Bytes, Expected);
    std::vector<uint8_t> Loaded = Load();
    EXPECT_EQ(At<int32_t>(Loaded, Health), 5);
    EXPECT_EQ(At<int32_t>(Loaded, Scores, 20000), 1);
    EXPECT_EQ(At<FVector>(Loaded, Location).Z, 3.0f);
}

TEST_F(PropertyTag, BoolsKeepTheirValueInBitSeven)
{
    auto* Flag = Add<UBoolProperty>(Values, "bFlag");
    Block();
    At<uint32_t>(Data, Flag) = Flag->BitMask;
    Save();
    // 0xD3 is type 3 with size code 5, which puts the size in the next byte, and bit 7 set for
    // true. That size is 0 because the tag itself holds the value.
    EXPECT_EQ(Archive.AfterName(2), (FBytes{0xD3, 0x00}));
    std::vector<uint8_t> Loaded = Load();
    EXPECT_EQ(At<uint32_t>(Loaded, Flag), Flag->BitMask);

    // A false value that differs from a true default.
    UClass* Defaults = MakeClass("BoolDefaults", UObject::ClassConstructor, Values->PropertiesSize);
    // The defaults have the same layout as the block, so the property's offset serves for both.
    Defaults->Defaults.AddZeroed(Values->PropertiesSize);
    std::memcpy(Defaults->Defaults.GetData() + Flag->Offset, &Flag->BitMask, sizeof(uint32_t));
    At<uint32_t>(Data, Flag) = 0;
    // A fresh archive is needed because AfterName looks at the start of Bytes, where the first
    // save's tag would still be.
    Archive = FTableArchive();
    Save(Defaults);
    EXPECT_EQ(Archive.AfterName(2), (FBytes{0x53, 0x00}));
}

TEST_F(PropertyTag, LargeValuesTakeTheWideSizeCodes)
{
    auto* Text = Add<UStrProperty>(Values, "Text");
    Block();
    struct FCase
    {
        int32_t Characters;
        uint8_t Info;
        FBytes Size;
    };
    // A string stores its packed count (terminator included), then the characters.
    const FCase Cases[] = {{300, 0x6D, {0x2F, 0x01}}, {65532, 0x7D, {0x00, 0x00, 0x01, 0x00}}};
    // 300 characters and the terminator make 301, whose packed count takes two bytes: 303 is
    // 0x012F, stored low byte first under code 6. 65533 needs a three-byte count, which gives
    // 65536, the first size too big for two bytes, so code 7 stores four.
    for (const FCase& Case : Cases)
    {
        Archive = FTableArchive();
        // The zeroed bytes act as an empty string, so assigning to them works without a
        // constructor.
        At<FString>(Data, Text) = FString(std::string(Case.Characters, 'L').c_str());
        Save();
        // Sized at once: GCC 12 takes a one-byte vector's insert for a copy past its end.
        FBytes Tag(1 + Case.Size.size(), Case.Info);
        std::copy(Case.Size.begin(), Case.Size.end(), Tag.begin() + 1);
        EXPECT_EQ(Archive.AfterName(Tag.size()), Tag) << Case.Characters;
        EXPECT_EQ(At<FString>(Data, Text).Len(), Case.Characters);
        std::vector<uint8_t> Loaded = Load();
        EXPECT_EQ(At<FString>(Loaded, Text).Len(), Case.Characters);
        // The block is a byte vector that knows nothing of the string inside it, so the string's
        // memory has to be released by hand.
        At<FString>(Loaded, Text).Empty();
    }
    At<FString>(Data, Text).Empty();
}

// A bool's tag has no room for an element index: a bool array is refused before any of its
// values could be saved as element 0 alone. Compiled properties are never saved.
TEST_F(PropertyTag, ABoolArrayIsRefusedWhenItsStructureLinks)
{
    Add<UBoolProperty>(Values, "bNative", 2, CPF_Native);
    Add<UBoolProperty>(Values, "bSingle");
    // An empty result means no fatal error: neither the native array nor the single bool is
    // refused.
    EXPECT_EQ(FatalErrorOf([&] { Block(); }), "");
    Add<UBoolProperty>(Values, "bFlags", 2);
    EXPECT_EQ(FatalErrorOf([&] { Block(); }),
              "Struct ObjTest.Values: bool property bFlags has 2 elements, but a package stores a bool only whole");
    // Read from a package, the same structure is the file's fault: a load error.
    Archive.StartLoading();
    std::string Thrown;
    try
    {
        // The loading archive is what turns the refusal into a thrown load error instead of a
        // fatal one.
        Values->Link(Archive, 1);
    }
    catch (const char* Error)
    {
        Thrown = Error;
    }
    EXPECT_EQ(Thrown, "CorruptPackage");
}

TEST_F(PropertyTag, UnknownAndMismatchingTagsAreSkippedWithWarnings)
{
    auto* Gone = Add<UIntProperty>(Values, "Gone");
    auto* XLevel = Add<UIntProperty>(Values, "XLevel");
    auto* Typed = Add<UIntProperty>(Values, "Typed", 2);
    auto* Last = Add<UIntProperty>(Values, "Last");
    Block();
    At<int32_t>(Data, Gone) = 1;
    At<int32_t>(Data, XLevel) = 2;
    // Only element 1 is set, so its tag carries an index that the new single-element property
    // couldn't hold. The type is checked first, so the log reports a mismatch and no bounds error.
    At<int32_t>(Data, Typed, 1) = 3;
    At<int32_t>(Data, Last) = 4;
    Save();
    // The reader's class lost Gone and XLevel, and Typed became a float array of one.
    Values->Children = nullptr;
    auto* NewTyped = Add<UFloatProperty>(Values, "Typed");
    auto* NewLast = Add<UIntProperty>(Values, "Last");
    Link(Values);
    // Sized after the second link, since the new properties have offsets of their own.
    std::vector<uint8_t> Loaded(Values->PropertiesSize, 0);
    Archive.StartLoading();
    Values->SerializeTaggedValues(Archive, Loaded.data(), nullptr);
    EXPECT_EQ(At<int32_t>(Loaded, NewLast), 4);
    EXPECT_EQ(At<float>(Loaded, NewTyped), 0.0f);
    const std::vector<std::string> Expected = {
        "Property Gone of Struct ObjTest.Values not found", "Skipping 4 bytes of type 2",
        "Property XLevel of Struct ObjTest.Values not found",
        "Type mismatch in Typed of Struct ObjTest.Values: file 2, class 4", "Skipping 4 bytes of type 2"};
    // XLevel is skipped like Gone, but without the line that tells how many bytes were passed
    // over.
    EXPECT_EQ(Log.Texts, Expected);
}

TEST_F(PropertyTag, ArrayBoundsAndTransientPropertiesAreSkipped)
{
    auto* Wide = Add<UIntProperty>(Values, "Wide", 4);
    Block();
    At<int32_t>(Data, Wide, 3) = 9;
    Save();
    // Changed after saving and without linking again, so the offset and the block still suit four
    // elements while the stored index 3 is now out of bounds.
    Wide->ArrayDim = 2;
    Wide->PropertyFlags = 0;
    Load();
    EXPECT_TRUE(Logged("Array bounds in Wide of Struct ObjTest.Values: 3/2"));
    Log.Texts.clear();
    Wide->ArrayDim = 4;
    Wide->PropertyFlags = CPF_Transient;
    // Reads the same bytes a second time. The index is valid again, so the transient flag alone
    // keeps the value out.
    std::vector<uint8_t> Loaded = Load();
    EXPECT_EQ(At<int32_t>(Loaded, Wide, 3), 0);
    EXPECT_TRUE(Logged("Property Wide of Struct ObjTest.Values is not serialiable"));
}

TEST_F(PropertyTag, AnOldStringTagFillsAStringProperty)
{
    auto* Text = Add<UStrProperty>(Values, "Text");
    Block();
    // Name 1 (Text), type 7 with a size byte of 4, then "Old" and its zero; then None.
    Archive.Names.push_back(FName("Text"));
    Archive.Bytes = {0x01, 0x57, 0x04, 'O', 'l', 'd', 0x00, 0x00};
    std::vector<uint8_t> Loaded = Load();
    EXPECT_STREQ(*At<FString>(Loaded, Text), "Old");
    At<FString>(Loaded, Text).Empty();
}

TEST_F(PropertyTag, AValueShorterThanItsTagMovesOnToTheTagsEnd)
{
    auto* Health = Add<UIntProperty>(Values, "Health");
    auto* Last = Add<UIntProperty>(Values, "Last");
    Block();
    // Nothing is saved in this test, so the name table has to be filled by hand to match the
    // indices in the bytes.
    Archive.Names = {NAME_None, FName("Health"), FName("Last")};
    // Health claims 6 bytes (size byte 6) but an int reads 4; Last follows the 6.
    Archive.Bytes = {0x01, 0x52, 0x06, 7, 0, 0, 0, 0xEE, 0xEE, 0x02, 0x22, 8, 0, 0, 0, 0x00};
    std::vector<uint8_t> Loaded = Load();
    EXPECT_EQ(At<int32_t>(Loaded, Health), 7);
    // Last is found only if reading resumes at the end the tag gives. Going on after the int's 4
    // bytes would take the first 0xEE for the next tag's name index.
    EXPECT_EQ(At<int32_t>(Loaded, Last), 8);
    EXPECT_TRUE(Logged("Property Health of Struct ObjTest.Values: read 4 bytes, its tag gives 6"));
}

TEST_F(PropertyTag, ATagSizeBeyondTheDataIsALoadError)
{
    Add<UIntProperty>(Values, "Health");
    Block();
    Archive.Names = {NAME_None, FName("Health")};
    // Size code 7 reads the four bytes 00 00 00 40 as 0x40000000, or 1073741824. Only the closing
    // None byte follows, so the size is refused before the value is read.
    Archive.Bytes = {0x01, 0x72, 0x00, 0x00, 0x00, 0x40, 0x00};
    std::string Thrown;
    try
    {
        Load();
    }
    catch (const char* Error)
    {
        Thrown = Error;
    }
    EXPECT_EQ(Thrown, "Property Health of Struct ObjTest.Values: its tag gives 1073741824 bytes, 1 are left");
}

TEST_F(PropertyTag, TheCounterMeasuresNamesAsTheSaverMapsThem)
{
    // None holds index 0 and the fillers take 1 to 70. A packed index fits one byte only up to 63,
    // so the next new name needs two.
    for (int32_t i = 0; i < 70; i++)
        Archive.Names.push_back(FName(("Filler" + std::to_string(i)).c_str()));
    // The counter gets the archive it measures for, because a name's stored length depends on that
    // archive's table.
    FArchiveCountSize Counter(Archive);
    FName Late("Late");
    Counter << Late;
    EXPECT_EQ(Counter.Count, 2); // index 71 takes two bytes
    EXPECT_TRUE(Counter.IsSaving());
}
