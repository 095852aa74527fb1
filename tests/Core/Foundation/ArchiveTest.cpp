/*
 * Checks how archives turn scalars, packed indices, bits, strings, arrays and lazy arrays into
 * bytes and back. Saving tests run a value through an in-memory writer and compare the bytes it
 * collected; loading tests hand such bytes, or hand-made damaged ones, to an in-memory reader and
 * look at the value, the error flag and the position. A second archive that neither loads nor
 * saves shows what a mere visitor is given. Exact byte lists pin the stored format, so a failure
 * here means existing data would be read differently.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "Foundation/VoArchivePrivate.h"
#include "VoArchive.h"
#include "VoTemplate.h"

namespace
{
using FBytes = std::vector<uint8_t>;

// A positional archive over bytes in memory: a reader of the given bytes, or a writer.
class FMemoryArchive : public FArchive
{
public:
    // The base starts with neither flag set, so the constructor picks the direction, and Serialize
    // branches on Saving alone.
    FMemoryArchive() { Saving = 1; }
    explicit FMemoryArchive(FBytes InBytes) : Bytes(std::move(InBytes)) { Loading = 1; }

    void Serialize(void* V, int32_t Length) override
    {
        // Counts calls, not bytes, so a test can tell one block move from a move per element.
        SerializeCalls++;
        if (Saving)
        {
            // Grows but never shrinks: a write after seeking back overwrites in place and keeps
            // the bytes behind it.
            Bytes.resize(std::max(Bytes.size(), static_cast<size_t>(Pos + Length)));
            std::memcpy(Bytes.data() + Pos, V, Length);
        }
        else if (Pos + Length > static_cast<int32_t>(Bytes.size()))
        {
            // A read that does not fit delivers nothing of what is left: the target is zeroed, so
            // callers see a defined value beside the error flag.
            Error = 1;
            std::memset(V, 0, Length);
        }
        else
            std::memcpy(V, Bytes.data() + Pos, Length);
        // The position moves on even after a failed read, so it can end up past TotalSize.
        Pos += Length;
    }
    int32_t Tell() override { return Pos; }
    int32_t TotalSize() override { return static_cast<int32_t>(Bytes.size()); }
    void Seek(int32_t InPos) override { Pos = InPos; }
    // Only remembers the pointer, which may belong to a dying loader; tests compare it with null
    // and must not follow it.
    void DetachLazyLoader(FLazyLoader* LazyLoader) override { Detached = LazyLoader; }

    FBytes Bytes;
    int32_t Pos = 0;
    int32_t SerializeCalls = 0;
    FLazyLoader* Detached = nullptr;
};

// Neither loading nor saving: records what it is shown.
class FVisitingArchive : public FArchive
{
public:
    void Serialize(void* V, int32_t Length) override
    {
        Bytes.insert(Bytes.end(), static_cast<uint8_t*>(V), static_cast<uint8_t*>(V) + Length);
    }
    void CountBytes(uint64_t InNum, uint64_t InMax) override
    {
        // Pairs are stored flat: number used first, then capacity.
        Counted.push_back(InNum);
        Counted.push_back(InMax);
    }

    FBytes Bytes;
    std::vector<uint64_t> Counted;
};

// Value is taken by copy because operator<< works on a modifiable object, while the tests pass
// literals and temporaries.
template<class T> FBytes Save(T Value)
{
    FMemoryArchive Writer;
    Writer << Value;
    return Writer.Bytes;
}

FBytes SavePackedIndex(int32_t Value)
{
    FMemoryArchive Writer;
    Writer.SerializePackedIndex(Value);
    return Writer.Bytes;
}

TEST(FArchive, DefaultsOfANewArchive)
{
    FArchive Ar;
    EXPECT_EQ(Ar.PackageVersion, 73);
    EXPECT_EQ(Ar.NetVersion, 338);
    EXPECT_FALSE(Ar.IsLoading() || Ar.IsSaving() || Ar.IsError() || Ar.SkipBulkData || Ar.Persistent);
    EXPECT_TRUE(Ar.ForEditor && Ar.Reserved1 && Ar.Reserved2);
    EXPECT_EQ(Ar.Y3DDataMode, 2);
    EXPECT_EQ(Ar.GetY3DVersion(), 0x7fffffff);
    Ar.SetY3DVersion(5);
    EXPECT_EQ(Ar.GetY3DVersion(), 5);
    EXPECT_EQ(Ar.Tell(), INDEX_NONE);
    EXPECT_FALSE(Ar.AtEnd());
    EXPECT_TRUE(Ar.Close());
    // Close reports the error state, so the same call that succeeded above must now fail.
    Ar.Error = 1;
    EXPECT_FALSE(Ar.Close());
    EXPECT_TRUE(GArchiveDummySave.IsSaving());
    EXPECT_FALSE(GArchiveDummySave.IsLoading());
}

TEST(FArchive, ScalarsAreLittleEndianBytes)
{
    EXPECT_EQ(Save<uint8_t>(0xAB), (FBytes{ 0xAB }));
    EXPECT_EQ(Save<int16_t>(-2), (FBytes{ 0xFE, 0xFF }));
    EXPECT_EQ(Save<uint32_t>(0x01020304), (FBytes{ 4, 3, 2, 1 }));
    EXPECT_EQ(Save<int64_t>(1), (FBytes{ 1, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(Save<float>(1.0f), (FBytes{ 0, 0, 0x80, 0x3F }));

    // The float starts at offset 2, so this also covers a value that is not aligned in the stream.
    // 1.0f is 0x3F800000, stored low byte first.
    FMemoryArchive Reader(FBytes{ 0xFE, 0xFF, 0, 0, 0x80, 0x3F });
    int16_t Short = 0;
    float Float = 0;
    Reader << Short << Float;
    EXPECT_EQ(Short, -2);
    EXPECT_EQ(Float, 1.0f);
}

TEST(FArchive, PackedIndexForms)
{
    struct FCase { int32_t Value; FBytes Expected; };
    // The first byte holds the sign in 0x80, a continuation flag in 0x40 and six bits of
    // magnitude; later bytes hold seven bits and continue with 0x80. So 64 has low bits 0 and
    // gives 0x40, then 64 >> 6 = 1. INT_MIN needs its magnitude, 2^31, handled without signed
    // overflow.
    const FCase Exact[] = {
        { 0, { 0x00 } }, { 63, { 0x3F } }, { 64, { 0x40, 0x01 } }, { -1, { 0x81 } }, { -64, { 0xC0, 0x01 } },
        { INT_MIN, { 0xC0, 0x80, 0x80, 0x80, 0x10 } }, { INT_MAX, { 0x7F, 0xFF, 0xFF, 0xFF, 0x0F } },
    };
    for (const FCase& Case : Exact)
        EXPECT_EQ(SavePackedIndex(Case.Value), Case.Expected) << Case.Value;

    struct FLength { int32_t Value; size_t Bytes; };
    // Capacity grows by 6, 13, 20 and 27 bits, so 8191 is the last value in two bytes and 8192, 1
    // << 20 and 1 << 27 each need one byte more.
    const FLength Lengths[] = { { 8191, 2 }, { 8192, 3 }, { -8192, 3 }, { 1 << 20, 4 }, { 1 << 27, 5 } };
    for (const FLength& Case : Lengths)
        EXPECT_EQ(SavePackedIndex(Case.Value).size(), Case.Bytes) << Case.Value;

    for (int32_t Value : { 0, 63, 64, -64, 8191, 8192, -8192, 1 << 20, (1 << 27) - 1, 1 << 27, INT_MAX, INT_MIN })
    {
        FMemoryArchive Reader(SavePackedIndex(Value));
        // A value outside the tested list, so a load that leaves the variable alone is noticed.
        int32_t Loaded = 12345;
        Reader.SerializePackedIndex(Loaded);
        EXPECT_EQ(Loaded, Value);
        EXPECT_TRUE(Reader.AtEnd());
    }
}

// The length read from the continuation bits is the stored form's, and a form cut short of
// its last byte has none, whatever follows it.
TEST(FArchive, PackedIndexLengthComesFromItsBytes)
{
    for (int32_t Value : { 0, -1, 63, 64, -64, 8191, 8192, 1 << 20, (1 << 27) - 1, 1 << 27, INT_MAX, INT_MIN })
    {
        FBytes Bytes = SavePackedIndex(Value);
        const int32_t Length = int32_t(Bytes.size());
        // The filler has its continuation bits set, so a scan that runs past the true last byte
        // would give a wrong length.
        Bytes.resize(MaxPackedIndexBytes + 1, 0xFF);
        EXPECT_EQ(PackedIndexLength(Bytes.data(), Length), Length) << Value;
        EXPECT_EQ(PackedIndexLength(Bytes.data(), MaxPackedIndexBytes), Length) << Value;
        // A one-byte form has no shorter cut to try except zero bytes.
        if (Length > 1)
        {
            EXPECT_EQ(PackedIndexLength(Bytes.data(), Length - 1), 0) << Value;
        }
    }
}

// With neither flag set the integer is passed as its four plain bytes, not as the packed 0x40,
// 0x01.
TEST(FArchive, VisitingArchiveMovesPackedIndexRaw)
{
    FVisitingArchive Visitor;
    int32_t Value = 64;
    Visitor.SerializePackedIndex(Value);
    EXPECT_EQ(Visitor.Bytes, (FBytes{ 64, 0, 0, 0 }));
}

TEST(FArchive, SerializeBitsClearsBitsPastTheCountWhenLoading)
{
    struct FCase { int32_t Bits; FBytes Expected; };
    // 12 bits take two bytes, and the second is masked to its low four bits, 0x0F. The 0x55 bytes
    // show that nothing beyond the rounded-up byte count is touched, and that zero bits touch
    // nothing.
    const FCase Cases[] = {
        { 12, { 0xFF, 0x0F, 0x55 } }, { 16, { 0xFF, 0xFF, 0x55 } }, { 1, { 0x01, 0x55, 0x55 } }, { 0, { 0x55, 0x55, 0x55 } },
    };
    for (const FCase& Case : Cases)
    {
        FMemoryArchive Reader(FBytes{ 0xFF, 0xFF, 0xFF });
        FBytes Buffer{ 0x55, 0x55, 0x55 };
        Reader.SerializeBits(Buffer.data(), Case.Bits);
        EXPECT_EQ(Buffer, Case.Expected) << Case.Bits << " bits";
    }
    FMemoryArchive Writer;
    uint8_t Source[2] = { 0xFF, 0xFF };
    // Saving does not mask: the four spare bits of the second byte go out as they are.
    Writer.SerializeBits(Source, 12);
    EXPECT_EQ(Writer.Bytes, (FBytes{ 0xFF, 0xFF }));
}

TEST(FArchive, StringsSaveTheirCountWithTerminator)
{
    FString Text("ab\xE9");
    EXPECT_EQ(Save(Text), (FBytes{ 4, 'a', 'b', 0xE9, 0 }));
    EXPECT_EQ(Save(FString()), (FBytes{ 0 }));

    FVisitingArchive Visitor;
    Text += "long enough to have slack";
    Visitor << Text;
    // 3 + 25 characters and the terminator make 29 used; the capacity reported beside it includes
    // the slack, 71 in all.
    EXPECT_EQ(Visitor.Counted, (std::vector<uint64_t>{ 29, 29 + 10 + 32 }));
}

TEST(FArchive, StringLoading)
{
    struct FCase { FBytes Stored; const char* Expected; bool Error; };
    // A negative count means 16-bit characters. In the wide case 0x012C does not fit one byte and
    // becomes 0x7F.
    const FCase Cases[] = {
        { { 0x00 }, "", false },
        { { 0x01, 0x00 }, "", false },
        { { 0x03, 'a', 'b', 0 }, "ab", false },
        { { 0x83, 65, 0, 0x2C, 0x01, 0, 0 }, "A\x7F", false }, // -3: 16-bit characters
        { { 0x03, 'a', 'b', 'c' }, "ab", false },             // unterminated: cut, terminated
        { { 0x05, 'a', 'b', 0 }, "", true },                  // more than is left
        { { 0x84, 65, 0, 66, 0, 0, 0 }, "", true },           // -4 needs 8 bytes
        { { 0xC0, 0x80, 0x80, 0x80, 0x10 }, "", true },       // INT_MIN
    };
    for (const FCase& Case : Cases)
    {
        FMemoryArchive Reader(Case.Stored);
        FString Loaded("previous");
        Reader << Loaded;
        EXPECT_STREQ(*Loaded, Case.Expected);
        // Num includes the terminator, but an empty string has Num 0 and no storage, even when the
        // stored form was a lone terminator.
        EXPECT_EQ(Loaded.Num(), Loaded.Len() ? Loaded.Len() + 1 : 0);
        EXPECT_EQ(Loaded.Max(), Loaded.Num());
        EXPECT_EQ(Loaded.GetData() == nullptr, *Case.Expected == 0);
        EXPECT_EQ(Reader.IsError() != 0, Case.Error) << "stored count " << int(Case.Stored[0]);
    }
}

TEST(FArchive, ArraysRoundTrip)
{
    TArray<int32_t> Numbers;
    for (int32_t Value : { 1, -2, 300 })
        Numbers.AddItem(Value);
    TArray<FString> Strings;
    for (const char* Text : { "one", "", "three" })
        Strings.AddItem(Text);
    FMemoryArchive Writer;
    Writer << Numbers << Strings;
    // One count byte and three 4-byte integers, then one count byte and the strings with their own
    // counts and terminators: 1 + 4, 1 and 1 + 6.
    EXPECT_EQ(Writer.Bytes.size(), 1 + 12 + 1 + 5 + 1 + 7u);

    FMemoryArchive Reader(Writer.Bytes);
    TArray<int32_t> LoadedNumbers;
    LoadedNumbers.AddItem(99);
    TArray<FString> LoadedStrings;
    LoadedStrings.AddItem("old string, freed before loading");
    Reader << LoadedNumbers << LoadedStrings;
    EXPECT_FALSE(Reader.IsError());
    ASSERT_EQ(LoadedNumbers.Num(), 3);
    EXPECT_EQ(LoadedNumbers.Max(), 3);
    EXPECT_EQ(LoadedNumbers(2), 300);
    ASSERT_EQ(LoadedStrings.Num(), 3);
    EXPECT_STREQ(*LoadedStrings(0), "one");
    EXPECT_STREQ(*LoadedStrings(1), "");
    EXPECT_STREQ(*LoadedStrings(2), "three");
}

TEST(FArchive, DamagedArrayCountsLoadEmpty)
{
    // The count must be checked before storage is sized from it: INT_MAX four-byte elements would
    // overflow a 32-bit byte size.
    const FBytes Damaged[] = {
        { 0x81, 1, 2, 3, 4 },                   // -1
        { 0xC0, 0x80, 0x80, 0x80, 0x10 },       // INT_MIN
        { 0x7F, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2 }, // INT_MAX elements in 2 bytes
        { 0x03, 1, 2 },                         // 3 elements in 2 bytes
    };
    for (const FBytes& Stored : Damaged)
    {
        // Each element type gets its own reader, since position and error flag stay changed after
        // a load.
        FMemoryArchive IntReader(Stored), ByteReader(Stored), StringReader(Stored);
        TArray<int32_t> Ints;
        TArray<uint8_t> Bytes;
        TArray<FString> Strings;
        Ints.AddItem(1);
        Bytes.AddItem(1);
        IntReader << Ints;
        ByteReader << Bytes;
        StringReader << Strings;
        EXPECT_EQ(Ints.Num() + Bytes.Num() + Strings.Num(), 0);
        EXPECT_TRUE(IntReader.IsError() && ByteReader.IsError() && StringReader.IsError());
    }
}

TEST(FArchive, ByteArraysMoveInOneBlock)
{
    TArray<uint8_t> Bytes;
    for (int32_t i = 0; i < 100; i++)
        Bytes.AddItem(static_cast<uint8_t>(i));
    FMemoryArchive Writer;
    Writer << Bytes;
    // 100 is above 63, so its count takes two bytes. They are written in one call, the elements in
    // the other; loading fetches the count byte by byte.
    EXPECT_EQ(Writer.SerializeCalls, 2);
    EXPECT_EQ(Writer.Bytes.size(), 102u);

    FMemoryArchive Reader(Writer.Bytes);
    TArray<uint8_t> Loaded;
    Reader << Loaded;
    EXPECT_EQ(Reader.SerializeCalls, 3); // two bytes of count, one block
    ASSERT_EQ(Loaded.Num(), 100);
    EXPECT_EQ(Loaded.Max(), 100);
    EXPECT_EQ(Loaded(99), 99);
}

TEST(TLazyArray, LoadsOnDemandAndReturnsToItsPlace)
{
    TArray<int32_t> Stored;
    for (int32_t Value : { 7, 8, 9 })
        Stored.AddItem(Value);
    FMemoryArchive Writer;
    uint32_t Padding = 0;
    // The padding puts the array at offset 4. A nonzero offset matters because the loaded state is
    // shown by the sign of SavedPosition.
    Writer << Padding << Stored;

    FMemoryArchive Reader(Writer.Bytes);
    {
        TLazyArray<int32_t> Lazy;
        Lazy.SavedArchive = &Reader;
        Lazy.SavedPosition = 4;
        // A position that is neither the array's start nor its end, so the check after Load proves
        // that the reader was put back.
        Reader.Seek(2);
        Lazy.Load();
        EXPECT_EQ(Reader.Tell(), 2);
        EXPECT_EQ(Lazy.SavedPosition, -4);
        ASSERT_EQ(Lazy.Num(), 3);
        EXPECT_EQ(Lazy(2), 9);
        // A negative SavedPosition means already loaded; a second Load must not append or read
        // again.
        Lazy.Load();
        EXPECT_EQ(Lazy.Num(), 3);

        // Unload frees the elements and turns the position positive again, which lets the next
        // Load fetch them anew.
        Lazy.Unload();
        EXPECT_EQ(Lazy.Num(), 0);
        EXPECT_EQ(Lazy.GetData(), nullptr);
        EXPECT_EQ(Lazy.SavedPosition, 4);
        Lazy.Load();
        EXPECT_EQ(Lazy(0), 7);
        EXPECT_EQ(Reader.Detached, nullptr);
    }
    // The lazy array detaches itself from its archive when destroyed, not on Unload. The reader is
    // declared outside the block because it must outlive the array.
    EXPECT_NE(Reader.Detached, nullptr);
}
}
