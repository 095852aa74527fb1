#include <gtest/gtest.h>

#include "Y3DArray.h"
#include "Y3DString.h"
#include "Y3DTestArchive.h"
#include "Y3DVector.h"

namespace
{
// A record element: owns a string and an array, as the library's records do.
struct FNamedList
{
    static constexpr const char* SectionName = "FNamedList";
    static constexpr int32_t MinArchiveBytes = 14;

    Y3DSTRING Name;
    Y3DTARRAY<int32_t> Values;
};

FArchive& operator<<(FArchive& Ar, FNamedList& Record)
{
    return Ar << Record.Name << Record.Values;
}

FNamedList MakeRecord(const char* Name, int32_t Value)
{
    FNamedList Record;
    Record.Name = Name;
    Record.Values.Add(Value);
    return Record;
}

TEST(Y3DArrayTest, ArchiveStoresCountTwiceAndReadsCapacityAsCount)
{
    Y3DTARRAY<int32_t> Array;
    Array.Init(7, 10);
    Array.Count = 3;
    for (int32_t i = 0; i < 3; i++)
        Array[i] = i + 1;
    FBytes Expected;
    for (int32_t Value : {3, 3, 7, 1, 2, 3})
        PutInt32(Expected, Value);
    ASSERT_EQ(SaveBytes(Array), Expected);

    Y3DTARRAY<int32_t> Loaded;
    EXPECT_FALSE(LoadBytes(Expected, Loaded).IsError());
    EXPECT_EQ(Loaded.Count, 3);
    EXPECT_EQ(Loaded.Capacity, 3);
    EXPECT_EQ(Loaded.GrowBy, 7);
    EXPECT_EQ(Loaded[2], 3);
}

TEST(Y3DArrayTest, StoredGrowByZeroReadsAsOne)
{
    FBytes Bytes;
    for (int32_t Value : {0, 0, 0})
        PutInt32(Bytes, Value);
    Y3DTARRAY<float> Loaded;
    EXPECT_FALSE(LoadBytes(Bytes, Loaded).IsError());
    EXPECT_EQ(Loaded.GrowBy, 1);
    EXPECT_EQ(Loaded.Data, nullptr);
}

// Count, capacity and what follows, against the array that results.
TEST(Y3DArrayTest, DamagedCountsNeverDriveAllocation)
{
    struct FCase
    {
        int32_t Count, Capacity, ElementsStored;
        bool Error;
        int32_t ExpectedCount, ExpectedCapacity;
    };
    const FCase Cases[] = {
        {-1, 0, 0, true, 0, 0},             // negative count
        {1000000, 1000000, 2, true, 0, 0},  // more than the bytes left hold
        {3, 1, 3, false, 3, 3},             // capacity below count
        {2, 0x7FFFFFFF, 2, false, 2, 2},    // capacity the bytes left cannot justify
        {2, 4, 4, false, 2, 4},             // good data with spare slots reads as stored
    };
    for (const FCase& Case : Cases)
    {
        FBytes Bytes;
        PutInt32(Bytes, Case.Count);
        PutInt32(Bytes, Case.Capacity);
        PutInt32(Bytes, 64);
        for (int32_t i = 0; i < Case.ElementsStored; i++)
            PutInt32(Bytes, i);
        Y3DTARRAY<int32_t> Loaded;
        EXPECT_EQ(static_cast<bool>(LoadBytes(Bytes, Loaded).IsError()), Case.Error) << Case.Count;
        EXPECT_EQ(Loaded.Count, Case.ExpectedCount) << Case.Count;
        EXPECT_EQ(Loaded.Capacity, Case.ExpectedCapacity) << Case.Count;
    }
}

TEST(Y3DArrayTest, AppendGrowsLinearly)
{
    Y3DTARRAY<Y3DVECT3> Array;
    Array.Init(4, 4);
    EXPECT_EQ(Array.Add({1.0f, 2.0f, 3.0f}), 4);
    EXPECT_EQ(Array.Capacity, 8);
    EXPECT_EQ(Array.Count, 5);
    EXPECT_EQ(Array[4].z, 3.0f);

    // An element of the array itself survives the growth that frees its storage.
    Array.Init(2, 2);
    Array[0] = {9.0f, 9.0f, 9.0f};
    Array.Add(Array[0]);
    EXPECT_EQ(Array[2].x, 9.0f);

    Array.Init(4, 0);
    EXPECT_EQ(Array.GrowBy, 4);
    EXPECT_EQ(Array.Count, 0);
    EXPECT_EQ(Array.Capacity, 0);
    EXPECT_EQ(Array.Data, nullptr);

    // A step below 1 still grows by one slot.
    for (int32_t Step : {0, -3})
    {
        Array.Init(Step, 0);
        for (int32_t i = 0; i < 3; i++)
            EXPECT_EQ(Array.Add({}), i);
        EXPECT_EQ(Array.Capacity, 3);
    }
}

// Record slots are default-constructed, copied by assignment and destroyed once (ASan checks).
TEST(Y3DArrayTest, RecordElementsAreOwned)
{
    Y3DTARRAY<FNamedList> Records;
    Records.Init(2, 3);
    EXPECT_TRUE(Records[2].Name == "");
    Records.Count = 0;
    for (int32_t i = 0; i < 5; i++)
        Records.Add(MakeRecord("name", i));
    EXPECT_EQ(Records.Capacity, 5);
    Y3DTARRAY<FNamedList> Copy;
    Copy = Records;
    Copy = Copy;
    Records.Empty();
    EXPECT_EQ(Records.GrowBy, 2);
    EXPECT_EQ(Copy.Count, 5);
    EXPECT_EQ(Copy.Capacity, 5);
    EXPECT_EQ(Copy[4].Values[0], 4);

    const FBytes Bytes = SaveBytes(Copy);
    Y3DTARRAY<FNamedList> Loaded;
    Loaded.Add(MakeRecord("replaced", 0));
    EXPECT_FALSE(LoadBytes(Bytes, Loaded).IsError());
    EXPECT_EQ(Loaded.Count, 5);
    EXPECT_TRUE(Loaded[3].Name == "name");
    EXPECT_EQ(SaveBytes(Loaded), Bytes);
}
}

// Removing moves the later elements down one place and leaves a default record in the freed
// slot, so that a later append starts from no stale data.
TEST(Y3DArrayTest, RemoveAtMovesTheRestDownAndClearsTheFreedSlot)
{
    Y3DTARRAY<FNamedList> Array(4);
    for (const char* Name : {"a", "b", "c"})
        Array.Add(MakeRecord(Name, 7));
    Array.RemoveAt(0);
    ASSERT_EQ(Array.Count, 2);
    EXPECT_STREQ(Array[0].Name.Text, "b");
    EXPECT_STREQ(Array[1].Name.Text, "c");
    EXPECT_STREQ(Array.Data[2].Name.Text, "") << "the freed slot";
    EXPECT_EQ(Array.Data[2].Values.Count, 0);
    Array.RemoveAt(1);
    ASSERT_EQ(Array.Count, 1);
    EXPECT_STREQ(Array[0].Name.Text, "b");
}
