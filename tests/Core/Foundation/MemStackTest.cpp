#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VoMalloc.h"
#include "VoMem.h"
#include "VoOutputDevice.h"

namespace
{
// Passes every call on to the allocator it wraps and records the chunk traffic.
class FCountingMalloc : public FMalloc
{
public:
    explicit FCountingMalloc(FMalloc* InInner) : Inner(InInner) {}

    void* Malloc(uint32_t Count, const char* Tag) override
    {
        Sizes.push_back(Count);
        Tags.push_back(Tag);
        return Inner->Malloc(Count, Tag);
    }
    void* Realloc(void* Ptr, uint32_t NewCount, const char* Tag) override { return Inner->Realloc(Ptr, NewCount, Tag); }
    void Free(void* Ptr) override
    {
        Frees++;
        Inner->Free(Ptr);
    }
    void DumpAllocs() override { Inner->DumpAllocs(); }
    void HeapCheck() override { Inner->HeapCheck(); }
    void Init() override {}
    void Exit() override {}
    int32_t GetCurrentUsed() override { return Inner->GetCurrentUsed(); }

    std::vector<uint32_t> Sizes;
    std::vector<std::string> Tags;
    int32_t Frees = 0;

private:
    FMalloc* Inner;
};

// Every test starts with no unused chunks, so that the allocations it sees are its own.
class MemStackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FMemoryStack::FreeUnusedChunks();
        Saved = GMalloc;
        GMalloc = &Counting;
        Stack.Init(65536);
    }
    void TearDown() override
    {
        Stack.Exit();
        GMalloc = Saved;
    }

    FMalloc* Saved = nullptr;
    FCountingMalloc Counting{GMalloc};
    FMemoryStack Stack;
};

bool IsAligned(const void* Ptr, int32_t Align)
{
    return reinterpret_cast<uintptr_t>(Ptr) % static_cast<uintptr_t>(Align) == 0;
}
} // namespace

TEST_F(MemStackTest, FirstPushTakesOneDefaultChunk)
{
    EXPECT_TRUE(Counting.Sizes.empty()); // Init allocates nothing
    FMemoryMark Mark(Stack);
    Stack.PushBytes(8, 8);
    ASSERT_EQ(Counting.Sizes.size(), 1u);
    EXPECT_EQ(Counting.Sizes[0], 65536u);
    EXPECT_EQ(Counting.Tags[0], "MemChunk");

    // The rest of the chunk serves later pushes: 65520 data bytes in all.
    Stack.PushBytes(65520 - 8, 8);
    EXPECT_EQ(Counting.Sizes.size(), 1u);
    EXPECT_EQ(Stack.GetByteCount(), 65520);
    Stack.PushBytes(1, 1);
    EXPECT_EQ(Counting.Sizes.size(), 2u);
    Mark.Pop();
}

TEST_F(MemStackTest, LargePushGetsAChunkOfItsOwnSize)
{
    FMemoryMark Mark(Stack);
    uint8_t* Big = Stack.PushBytes(100000, 16);
    ASSERT_EQ(Counting.Sizes.size(), 1u);
    EXPECT_EQ(Counting.Sizes[0], 100016u + 16u); // 100016 data bytes behind the header
    EXPECT_TRUE(IsAligned(Big, 16));
    Big[0] = 1;
    Big[99999] = 2; // the whole block is usable
    Mark.Pop();
}

TEST_F(MemStackTest, PushesAreAlignedAndDisjoint)
{
    FMemoryMark Mark(Stack);
    uint8_t* Previous = Stack.PushBytes(3, 1);
    uint8_t* PreviousEnd = Previous + 3;
    for (int32_t Align : {1, 2, 4, 8, 16, 64, 4096})
    {
        uint8_t* Block = Stack.PushBytes(5, Align);
        EXPECT_TRUE(IsAligned(Block, Align)) << Align;
        EXPECT_GE(Block, PreviousEnd) << Align;
        PreviousEnd = Block + 5;
    }
    Mark.Pop();
}

TEST_F(MemStackTest, PoppingWithinAChunkRestoresTheTop)
{
    FMemoryMark Outer(Stack);
    Stack.PushBytes(24, 8);
    FMemoryMark Inner(Stack);
    uint8_t* First = Stack.PushBytes(100, 8);
    Inner.Pop();
    EXPECT_EQ(Stack.PushBytes(100, 8), First);
    EXPECT_EQ(Counting.Sizes.size(), 1u);
    Outer.Pop();
    EXPECT_EQ(Stack.GetByteCount(), 0);
}

TEST_F(MemStackTest, ByteCountCountsOlderChunksWhole)
{
    FMemoryStack Small;
    Small.Init(1024); // 1008 data bytes a chunk
    FMemoryMark Mark(Small);
    EXPECT_EQ(Small.GetByteCount(), 0);
    Small.PushBytes(100, 8);
    EXPECT_EQ(Small.GetByteCount(), 100);
    Small.PushBytes(2000, 8); // spills: the rest of the first chunk stays unused but counted
    EXPECT_EQ(Small.GetByteCount(), 1008 + 2000);
    Small.PushBytes(8, 8);
    EXPECT_EQ(Small.GetByteCount(), 1008 + 2008);
    Mark.Pop();
    EXPECT_EQ(Small.GetByteCount(), 0);
    Small.Exit();
}

TEST_F(MemStackTest, ReleasedChunksAreReusedNewestFirst)
{
    FMemoryStack Small;
    Small.Init(1024);
    FMemoryMark Empty(Small);
    uint8_t* InFirst = Small.PushBytes(100, 8);  // chunk of 1008 data bytes
    uint8_t* InSecond = Small.PushBytes(5000, 8); // chunk of 5008 data bytes
    ASSERT_EQ(Counting.Sizes.size(), 2u);
    Empty.Pop();
    EXPECT_EQ(Small.GetByteCount(), 0);

    // The first chunk was released last, so it heads the list and is taken first.
    EXPECT_EQ(Small.PushBytes(100, 8), InFirst);
    // Too big for a fresh default chunk; the 5008-byte chunk fits.
    EXPECT_EQ(Small.PushBytes(3000, 8), InSecond);
    EXPECT_EQ(Counting.Sizes.size(), 2u);
    // Nothing unused is left that fits.
    Small.PushBytes(3000, 8);
    EXPECT_EQ(Counting.Sizes.size(), 3u);
    Empty.Pop();
    Small.Exit();
    EXPECT_EQ(Counting.Frees, 3);
}

TEST_F(MemStackTest, UnusedChunksAreSharedBetweenStacks)
{
    FMemoryStack Other;
    Other.Init(65536);
    {
        FMemoryMark Mark(Other);
        Other.PushBytes(64, 8);
        Mark.Pop();
    }
    FMemoryMark Mark(Stack);
    Stack.PushBytes(64, 8);
    EXPECT_EQ(Counting.Sizes.size(), 1u);
    Mark.Pop();
    Other.Exit();
}

TEST_F(MemStackTest, SteadyUseStopsAllocating)
{
    for (int32_t Frame = 0; Frame < 20; Frame++)
    {
        FMemoryMark Mark(Stack);
        for (int32_t Push = 0; Push < 50; Push++)
            Stack.PushBytes(4000, 16);
        Mark.Pop();
    }
    const size_t AfterWarmUp = Counting.Sizes.size();
    EXPECT_EQ(AfterWarmUp, 4u); // 200000 bytes in 65520-byte chunks
    for (int32_t Frame = 0; Frame < 20; Frame++)
    {
        FMemoryMark Mark(Stack);
        for (int32_t Push = 0; Push < 50; Push++)
            Stack.PushBytes(4000, 16);
        Mark.Pop();
    }
    EXPECT_EQ(Counting.Sizes.size(), AfterWarmUp);
}

TEST_F(MemStackTest, ExitFreesEveryReleasedChunk)
{
    FMemoryStack Other;
    Other.Init(4096);
    FMemoryMark MarkA(Stack);
    FMemoryMark MarkB(Other);
    Stack.PushBytes(100000, 8);
    Other.PushBytes(10, 8);
    Other.PushBytes(5000, 8);
    MarkB.Pop();
    MarkA.Pop();
    EXPECT_EQ(Counting.Frees, 0);
    Other.Exit();
    EXPECT_EQ(Counting.Frees, 3);
}

TEST_F(MemStackTest, ExitWithALiveChunkAsserts)
{
    FMemoryMark Mark(Stack);
    Stack.PushBytes(16, 8);
    EXPECT_DEATH(Stack.Exit(), "Assertion failed: TopChunk==NULL");
    Mark.Pop(); // the fixture's Exit frees the chunk
}
