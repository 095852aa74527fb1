#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FMallocAnsi.h"
#include "FMallocWindows.h"
#include "Output/VoPlaceholderDevices.h"
#include "VoCmdLine.h"

namespace
{
constexpr uintptr_t SLOT = 65536;

uintptr_t Address(const void* Ptr) { return reinterpret_cast<uintptr_t>(Ptr); }

// Where the first block of a fresh pool lies within its 64 KB slot: pools are used from the top.
uintptr_t FirstBlockOffset(uintptr_t BlockSize) { return (SLOT / BlockSize - 1) * BlockSize; }

// Whether the kernel still maps the page at Ptr, asked independently of the allocator.
bool IsMapped(const void* Ptr)
{
    void* Page = reinterpret_cast<void*>(Address(Ptr) & ~uintptr_t(getpagesize() - 1));
    return msync(Page, 1, MS_ASYNC) == 0 || errno != ENOMEM;
}

// Whether the page at Ptr is in memory, asked of the kernel.
bool IsResident(const void* Ptr)
{
    void* Page = reinterpret_cast<void*>(Address(Ptr) & ~uintptr_t(getpagesize() - 1));
    unsigned char State = 0;
    return mincore(Page, 1, &State) == 0 && (State & 1);
}

// Whether the build runs under AddressSanitizer, which the pooled allocator then tells of every
// byte outside a live allocation.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// Copies bytes out of or into a free block, which the allocator keeps poisoned: lifted for the
// copy, as the allocator lifts it to read its own free runs.
void CopyFreeBytes(void* To, const void* From, size_t Count, const void* FreeBlock)
{
    ASAN_UNPOISON_MEMORY_REGION(FreeBlock, 16);
    memcpy(To, From, Count);
    ASAN_POISON_MEMORY_REGION(FreeBlock, 16);
}

struct FFatalError
{
    std::string Text;
};

// Turns assertions and fatal errors into exceptions the test can catch.
class FThrowingError : public FOutputDeviceError
{
public:
    void Serialize(const char* V, FName) override { throw FFatalError{V}; }
    void HandleError() override {}
};

// Like the real error device outside main's guarded section: report, then exit with code 1.
class FExitingError : public FOutputDeviceError
{
public:
    void Serialize(const char* V, FName) override
    {
        fprintf(stderr, "%s\n", V);
        std::_Exit(1);
    }
    void HandleError() override {}
};

class FLogCapture : public FOutputDevice
{
public:
    struct FLine
    {
        std::string Text;
        int32_t Event;
    };
    std::vector<FLine> Lines;

    void Serialize(const char* V, FName Event) override { Lines.push_back({V, Event.GetIndex()}); }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> Result;
        for (const FLine& Line : Lines)
            Result.push_back(Line.Text);
        return Result;
    }
};

// Points a global device pointer at a test device for one scope.
template <class TDevice>
class TScopedDevice
{
public:
    TScopedDevice(TDevice*& InSlot, TDevice* Device) : Slot(InSlot), Saved(InSlot) { Slot = Device; }
    ~TScopedDevice() { Slot = Saved; }

private:
    TDevice*& Slot;
    TDevice* Saved;
};

class FMallocWindowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Malloc.Init();
        GCmdLine[0] = 0;
    }
    void TearDown() override { GCmdLine[0] = 0; }

    // The block size that serves Count, read from two blocks of a fresh pool.
    uintptr_t BlockSizeFor(uint32_t Count)
    {
        void* First = Malloc.Malloc(Count, "Test");
        void* Second = Malloc.Malloc(Count, "Test");
        const uintptr_t Size = Address(First) - Address(Second);
        EXPECT_EQ(Address(First) % SLOT, FirstBlockOffset(Size)) << Count;
        Malloc.Free(Second);
        Malloc.Free(First);
        return Size;
    }

    std::vector<std::string> DumpAllocs()
    {
        FLogCapture Log;
        TScopedDevice<FOutputDevice> Scoped(GLog, &Log);
        Malloc.DumpAllocs();
        return Log.Texts();
    }

    FMallocWindows Malloc;
    FThrowingError Error;
    TScopedDevice<FOutputDeviceError> ScopedError{GError, &Error};
};

TEST_F(FMallocWindowsTest, SizeClassServesEachRequest)
{
    const struct
    {
        uint32_t Count;
        uintptr_t BlockSize;
    } Cases[] = {
        {1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 48}, {48, 48}, {49, 64}, {65, 80}, {100, 112},
        {128, 128}, {129, 160}, {1025, 1280}, {20000, 20480}, {32767, 32768}, {32768, 32768},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(BlockSizeFor(Case.Count), Case.BlockSize) << Case.Count;
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
}

TEST_F(FMallocWindowsTest, PoolOfTheFortyEightByteClass)
{
    std::vector<void*> Blocks;
    for (int32_t i = 0; i < 1365; i++)
        Blocks.push_back(Malloc.Malloc(33, "Test"));
    EXPECT_EQ(Malloc.GetCurrentUsed(), 65536);
    for (int32_t i = 0; i < 1365; i++)
    {
        EXPECT_EQ(Address(Blocks[i]) % 16, 0u);
        EXPECT_EQ(Address(Blocks[i]) / SLOT, Address(Blocks[0]) / SLOT);
        EXPECT_EQ(Address(Blocks[i]) % SLOT, uintptr_t(1364 - i) * 48);
    }

    Blocks.push_back(Malloc.Malloc(48, "Test"));
    EXPECT_NE(Address(Blocks.back()) / SLOT, Address(Blocks[0]) / SLOT);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 2 * 65536);

    strcpy(GCmdLine, "-MEMSTAT");
    const std::vector<std::string> Lines = DumpAllocs();
    ASSERT_EQ(Lines.size(), 4u + 2u + 49u + 1u);
    EXPECT_EQ(Lines[3], "Allocs        1366 Current /   1366 Total");
    EXPECT_EQ(Lines[4], "Block Size Num Pools Cur Allocs Total Allocs Mem Used Mem Waste Efficiency");
    EXPECT_EQ(Lines[5], "---------- --------- ---------- ------------ -------- --------- ----------");
    EXPECT_EQ(Lines[6 + 9], "        48         2       1366           0K     127K       63K     66.68%");
    EXPECT_EQ(Lines[6 + 10], "        48         0          0           0K       0K        0K    100.00%");
    EXPECT_EQ(Lines[6 + 0], "        16         0          0           0K       0K        0K    100.00%");
    EXPECT_EQ(Lines.back(), "BlkOverall         2       1366           0K     127K       63K     66.68%");

    for (void* Block : Blocks)
        Malloc.Free(Block);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
}

TEST_F(FMallocWindowsTest, FreedBlockIsHandedOutNext)
{
    void* First = Malloc.Malloc(100, "Test");
    void* Second = Malloc.Malloc(100, "Test");
    void* Third = Malloc.Malloc(100, "Test");
    Malloc.Free(Second);
    EXPECT_EQ(Malloc.Malloc(100, "Test"), Second);
    for (void* Block : {First, Second, Third})
        Malloc.Free(Block);
}

TEST_F(FMallocWindowsTest, PoolGoesBackToTheSystemWithItsLastBlock)
{
    if (GPageSize != 4096)
        GTEST_SKIP() << "the sizes below assume 4096-byte pages";
    void* First = Malloc.Malloc(20480, "Test");
    void* Second = Malloc.Malloc(20000, "Test");
    EXPECT_EQ(Malloc.GetCurrentUsed(), 61440);

    Malloc.Free(First);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 61440);
    EXPECT_TRUE(IsMapped(Second));

    Malloc.Free(Second);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
    EXPECT_FALSE(appIsVirtualAddress(Second));
}

// Touches one page of each block: blocks of 32768 bytes, two a pool.
std::vector<uint8_t*> FillPools(FMallocWindows& Malloc, int32_t Pools)
{
    std::vector<uint8_t*> Blocks(2 * Pools);
    for (uint8_t*& Block : Blocks)
    {
        Block = static_cast<uint8_t*>(Malloc.Malloc(32768, "Test"));
        Block[0] = 1;
    }
    return Blocks;
}

int32_t CountResident(const std::vector<uint8_t*>& Blocks)
{
    int32_t Resident = 0;
    for (uint8_t* Block : Blocks)
        Resident += IsResident(Block);
    return Resident;
}

// An emptied pool's address range is kept for the next pool of any class, and within the
// recent peak of pools in use its pages stay too.
TEST_F(FMallocWindowsTest, EmptiedPoolsKeepTheirRangeAndPagesWithinTheRecentPeak)
{
    constexpr int32_t Pools = 100;
    std::vector<uint8_t*> Blocks = FillPools(Malloc, Pools);
    std::set<uintptr_t> Slots;
    for (uint8_t* Block : Blocks)
        Slots.insert(Address(Block) / SLOT);
    ASSERT_EQ(Slots.size(), size_t(Pools));
    for (uint8_t* Block : Blocks)
        Malloc.Free(Block);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
    for (uint8_t* Block : Blocks)
        EXPECT_FALSE(appIsVirtualAddress(Block));
    EXPECT_EQ(CountResident(Blocks), 2 * Pools);

    void* OtherClass = Malloc.Malloc(100, "Test");
    EXPECT_TRUE(Slots.count(Address(OtherClass) / SLOT));
    EXPECT_TRUE(appIsVirtualAddress(OtherClass));
    Malloc.Free(OtherClass);
    for (uint8_t*& Block : Blocks)
    {
        Block = static_cast<uint8_t*>(Malloc.Malloc(32768, "Test"));
        EXPECT_TRUE(Slots.count(Address(Block) / SLOT));
        EXPECT_TRUE(appIsVirtualAddress(Block));
    }
    EXPECT_EQ(Malloc.GetCurrentUsed(), Pools * 65536);
    for (uint8_t* Block : Blocks)
        Malloc.Free(Block);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
}

// Once two epochs of pool events pass at a use of one pool, the peak of 100 is no longer
// recent: the pages of all but the kept minimum go back, the address ranges stay.
TEST_F(FMallocWindowsTest, PagesAboveTheRecentPeakGoBackWhenItsEpochsEnd)
{
    constexpr int32_t Pools = 100;
    std::vector<uint8_t*> Blocks = FillPools(Malloc, Pools);
    for (uint8_t* Block : Blocks)
        Malloc.Free(Block);
    const int32_t EventsSoFar = 2 * Pools;
    for (int32_t Event = EventsSoFar; Event < 2 * FMallocWindows::POOL_EPOCH_EVENTS; Event += 2)
    {
        EXPECT_EQ(CountResident(Blocks), 2 * Pools) << "event " << Event;
        Malloc.Free(Malloc.Malloc(32768, "Test"));
    }
    EXPECT_EQ(CountResident(Blocks), 2 * FMallocWindows::KEPT_COMMITTED_POOLS);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);

    std::set<uintptr_t> Slots;
    for (uint8_t* Block : Blocks)
        Slots.insert(Address(Block) / SLOT);
    Blocks = FillPools(Malloc, Pools);
    for (uint8_t* Block : Blocks)
        EXPECT_TRUE(Slots.count(Address(Block) / SLOT));
    for (uint8_t* Block : Blocks)
        Malloc.Free(Block);
}

// A program gone quiet after a peak (a server whose players left) makes no pool events: the
// epochs its time ends let the peak's pages go after the second, and none within a hold.
TEST_F(FMallocWindowsTest, PagesAboveAPassedPeakGoBackAfterTwoEpochsOfTime)
{
    constexpr int32_t Pools = 100;
    std::vector<uint8_t*> Blocks = FillPools(Malloc, Pools);
    for (uint8_t* Block : Blocks)
        Malloc.Free(Block);
    Malloc.EndEpoch();
    EXPECT_EQ(CountResident(Blocks), 2 * Pools) << "the peak is one epoch old: still recent";
    Malloc.BeginPageHold();
    Malloc.EndEpoch();
    Malloc.EndPageHold();
    EXPECT_EQ(CountResident(Blocks), 2 * Pools) << "a hold's time ends no epoch";
    Malloc.EndEpoch();
    EXPECT_EQ(CountResident(Blocks), 2 * FMallocWindows::KEPT_COMMITTED_POOLS);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
}

// While a page hold is open nothing goes back to the system: neither the pages of emptied pools
// past their epochs nor a freed block too large to keep. Closing the hold applies the limits.
TEST_F(FMallocWindowsTest, APageHoldKeepsEveryPageUntilItCloses)
{
    constexpr int32_t Pools = 100;
    const int64_t ReleasesBefore = Malloc.GetPageReleases();
    Malloc.BeginPageHold();
    Malloc.BeginPageHold();
    std::vector<uint8_t*> Blocks = FillPools(Malloc, Pools);
    for (uint8_t* Block : Blocks)
        Malloc.Free(Block);
    for (int32_t Event = 2 * Pools; Event < 2 * FMallocWindows::POOL_EPOCH_EVENTS; Event += 2)
        Malloc.Free(Malloc.Malloc(32768, "Test"));
    auto* Huge = static_cast<uint8_t*>(Malloc.Malloc((FMallocWindows::KEPT_LARGE_SLOTS + 1) * SLOT, "Test"));
    Huge[0] = 1;
    Malloc.Free(Huge);
    EXPECT_EQ(CountResident(Blocks), 2 * Pools);
    EXPECT_TRUE(IsResident(Huge));
    EXPECT_FALSE(appIsVirtualAddress(Huge));

    void* Again = Malloc.Malloc((FMallocWindows::KEPT_LARGE_SLOTS + 1) * SLOT - 100, "Test");
    EXPECT_EQ(Again, Huge) << "a held block serves the next request of as many slots";
    Malloc.Free(Again);
    Malloc.EndPageHold();
    EXPECT_EQ(Malloc.GetPageReleases(), ReleasesBefore) << "an inner hold's end keeps the outer one";
    EXPECT_TRUE(IsMapped(Huge));

    Malloc.EndPageHold();
    EXPECT_GT(Malloc.GetPageReleases(), ReleasesBefore);
    EXPECT_EQ(CountResident(Blocks), 2 * FMallocWindows::KEPT_COMMITTED_POOLS);
    EXPECT_FALSE(IsMapped(Huge));
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
}

TEST_F(FMallocWindowsTest, LargeAllocationsAreWholePages)
{
    if (GPageSize != 4096)
        GTEST_SKIP() << "the sizes below assume 4096-byte pages";
    void* Block = Malloc.Malloc(32769, "Test");
    EXPECT_EQ(Address(Block) % SLOT, 0u);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 36864);
    memset(Block, 0xA5, 32769);

    const std::vector<std::string> Lines = DumpAllocs();
    ASSERT_EQ(Lines.size(), 4u);
    EXPECT_EQ(Lines[0], "Memory Allocation Status");
    EXPECT_EQ(Lines[1], "Curr Memory  0.031M /  0.035M");
    EXPECT_EQ(Lines[2], "Peak Memory  0.031M /  0.035M");
    EXPECT_EQ(Lines[3], "Allocs           1 Current /      1 Total");

    Malloc.Free(Block);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
    EXPECT_FALSE(appIsVirtualAddress(Block));
}

// A freed large block is kept, pages and all, for the next request of as many 64 KB slots; the
// kept blocks hold at most KEPT_LARGE_SLOTS, the least recently freed going back first, and a
// block of more slots than that goes back at once.
TEST_F(FMallocWindowsTest, FreedLargeBlocksAreKeptForRequestsOfAsManySlots)
{
    if (GPageSize != 4096)
        GTEST_SKIP() << "the sizes below assume 4096-byte pages";
    constexpr uint32_t Slots30 = 30 * SLOT - 100; // 30 slots
    auto Fill = [this](uint32_t Count) {
        auto* Block = static_cast<uint8_t*>(Malloc.Malloc(Count, "Test"));
        memset(Block, 0x5A, Count);
        return Block;
    };
    uint8_t* First = Fill(Slots30);
    Malloc.Free(First);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
    EXPECT_FALSE(appIsVirtualAddress(First));
    EXPECT_TRUE(IsResident(First + Slots30 - 1));

    auto* Again = static_cast<uint8_t*>(Malloc.Malloc(29 * SLOT + 1, "Test"));
    EXPECT_EQ(Again, First);
    EXPECT_TRUE(appIsVirtualAddress(Again + 29 * SLOT));
    EXPECT_EQ(Again[29 * SLOT], 0x5A) << "its pages stayed";
    EXPECT_EQ(Malloc.GetCurrentUsed(), int32_t(29 * SLOT + 4096));
    auto* OtherSize = static_cast<uint8_t*>(Malloc.Malloc(20 * SLOT, "Test"));
    EXPECT_NE(OtherSize, First);

    uint8_t* Second = Fill(Slots30);
    uint8_t* Third = Fill(Slots30);
    for (uint8_t* Block : {OtherSize, Again, Second, Third})
        Malloc.Free(Block);
    EXPECT_FALSE(IsMapped(OtherSize)) << "the least recently freed made room";
    EXPECT_FALSE(IsMapped(Again));
    EXPECT_TRUE(IsMapped(Second));
    EXPECT_TRUE(IsMapped(Third));
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);

    uint8_t* Huge = Fill((FMallocWindows::KEPT_LARGE_SLOTS + 1) * SLOT);
    Malloc.Free(Huge);
    EXPECT_FALSE(IsMapped(Huge));
    EXPECT_TRUE(IsMapped(Second));

    void* Newest = Malloc.Malloc(Slots30, "Test");
    void* Older = Malloc.Malloc(Slots30, "Test");
    EXPECT_EQ(Newest, Third);
    EXPECT_EQ(Older, Second);
    Malloc.Free(Newest);
    Malloc.Free(Older);
}

TEST_F(FMallocWindowsTest, NothingRequestedChangesNothing)
{
    const std::vector<std::string> Before = DumpAllocs();
    EXPECT_EQ(Malloc.Malloc(0, "Test"), nullptr);
    EXPECT_EQ(Malloc.Realloc(nullptr, 0, "Test"), nullptr);
    Malloc.Free(nullptr);
    EXPECT_EQ(DumpAllocs(), Before);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
}

TEST_F(FMallocWindowsTest, ReallocKeepsOrMovesBySizeClass)
{
    const struct
    {
        uint32_t From;
        uint32_t To;
        bool Kept;
        uintptr_t NewBlockSize;
    } Cases[] = {
        {100, 110, true, 112},
        {100, 120, false, 128},
        {100, 90, false, 96},
        {16, 1, true, 16},
        {32768, 32769, false, 0},
    };
    for (const auto& Case : Cases)
    {
        auto* Block = static_cast<uint8_t*>(Malloc.Malloc(Case.From, "Test"));
        for (uint32_t i = 0; i < Case.From; i++)
            Block[i] = uint8_t(i * 7);

        auto* Moved = static_cast<uint8_t*>(Malloc.Realloc(Block, Case.To, "Test"));
        EXPECT_EQ(Moved == Block, Case.Kept) << Case.From << " -> " << Case.To;
        if (Case.NewBlockSize)
        {
            EXPECT_EQ(Address(Moved) % SLOT, FirstBlockOffset(Case.NewBlockSize)) << Case.To;
        }
        for (uint32_t i = 0; i < std::min(Case.From, Case.To); i++)
            ASSERT_EQ(Moved[i], uint8_t(i * 7)) << Case.From << " -> " << Case.To << " at " << i;

        Malloc.Free(Moved);
        EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
    }
}

TEST_F(FMallocWindowsTest, ReallocOfLargeKeepsWhileTwoThirdsAreUsed)
{
    if (GPageSize != 4096)
        GTEST_SKIP() << "the sizes below assume 4096-byte pages";
    auto* Block = static_cast<uint8_t*>(Malloc.Malloc(100000, "Test"));
    for (uint32_t i = 0; i < 100000; i++)
        Block[i] = uint8_t(i * 13);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 102400);

    EXPECT_EQ(Malloc.Realloc(Block, 90000, "Test"), Block);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 102400);
    EXPECT_EQ(DumpAllocs()[1], "Curr Memory  0.086M /  0.098M");

    auto* Moved = static_cast<uint8_t*>(Malloc.Realloc(Block, 60000, "Test"));
    EXPECT_NE(Moved, Block);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 61440);
    EXPECT_FALSE(appIsVirtualAddress(Block));
    for (uint32_t i = 0; i < 60000; i++)
        ASSERT_EQ(Moved[i], uint8_t(i * 13)) << i;

    EXPECT_EQ(Malloc.Realloc(Moved, 0, "Test"), nullptr);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
}

TEST_F(FMallocWindowsTest, ReallocOfNullAllocates)
{
    void* Block = Malloc.Realloc(nullptr, 40, "Test");
    EXPECT_EQ(Address(Block) % SLOT, FirstBlockOffset(48));
    EXPECT_EQ(DumpAllocs()[3], "Allocs           1 Current /      1 Total");
    Malloc.Free(Block);
}

// Blocks of 16 MB start at least 16 MB apart, each in a region of its own, so the page map
// must grow past 256 and 512 slots and re-place every region it holds, the pooled block's
// among them. (Memory in use passes 2 GB, where the 32-bit counters wrap; they come back.)
TEST_F(FMallocWindowsTest, PageMapGrowsAndKeepsEveryRegion)
{
    constexpr uint32_t Region = 16 << 20;
    void* Small = Malloc.Malloc(64, "Test");
    std::vector<uint8_t*> Large;
    std::set<uintptr_t> Regions = {Address(Small) >> 24};
    for (int32_t i = 0; i < 300; i++)
    {
        Large.push_back(static_cast<uint8_t*>(Malloc.Malloc(Region, "Test")));
        Large.back()[i] = uint8_t(i);
        Regions.insert(Address(Large.back()) >> 24);
    }
    ASSERT_EQ(Regions.size(), 301u);

    for (int32_t i = 0; i < 300; i++)
        EXPECT_EQ(Large[i][i], uint8_t(i));
    for (uint8_t* Block : Large)
        Malloc.Free(Block);
    Malloc.Free(Small);
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
    EXPECT_FALSE(appIsVirtualAddress(Small));
}

TEST_F(FMallocWindowsTest, HeapWalkFindsABrokenFreeRun)
{
    void* Kept = Malloc.Malloc(48, "Test");
    void* Freed = Malloc.Malloc(48, "Test");
    Malloc.Free(Freed);
    Malloc.HeapCheck();

    uint32_t Blocks;
    CopyFreeBytes(&Blocks, static_cast<uint8_t*>(Freed) + 8, sizeof(Blocks), Freed);
    ASSERT_EQ(Blocks, 1u);
    const uint32_t Broken = 0;
    CopyFreeBytes(static_cast<uint8_t*>(Freed) + 8, &Broken, sizeof(Broken), Freed);
    for (void (FMalloc::*Walk)() : {&FMalloc::HeapCheck, &FMalloc::DumpAllocs})
    {
        try
        {
            (Malloc.*Walk)();
            ADD_FAILURE() << "the broken run was not found";
        }
        catch (const FFatalError& Fatal)
        {
            EXPECT_NE(Fatal.Text.find("Assertion failed: Free->Blocks>0 [File:"), std::string::npos) << Fatal.Text;
        }
    }
    CopyFreeBytes(static_cast<uint8_t*>(Freed) + 8, &Blocks, sizeof(Blocks), Freed);
    Malloc.HeapCheck();
    Malloc.Free(Kept);
}

TEST_F(FMallocWindowsTest, InitRunsOnce)
{
    EXPECT_EQ(GPageSize, getpagesize());
    try
    {
        Malloc.Init();
        ADD_FAILURE() << "a second Init was accepted";
    }
    catch (const FFatalError& Fatal)
    {
        EXPECT_NE(Fatal.Text.find("Assertion failed: !MemInit [File:"), std::string::npos) << Fatal.Text;
    }
}

// The operator new functions with the pooled allocator installed as GMalloc on this thread.
class FMallocNewTest : public FMallocWindowsTest
{
protected:
    TScopedDevice<FMalloc> ScopedMalloc{GMalloc, &Malloc};

    // Frees the blocks other threads queued: any call on GMalloc's thread does.
    static void CallOnMallocThread() { appFreeNew(appMallocNew(16)); }

    void ExpectNothingLive()
    {
        const std::vector<std::string> Lines = DumpAllocs();
        EXPECT_EQ(Lines[1], "Curr Memory  0.000M /  0.000M");
        EXPECT_EQ(Lines[3].substr(0, 28), "Allocs           0 Current /");
        EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
    }
};

TEST_F(FMallocWindowsTest, SlotsAreOwnedFromCommitUntilRelease)
{
    void* Pooled = Malloc.Malloc(100, "Test");
    void* Large = Malloc.Malloc(40000, "Test");
    // Zeroed: a pointer to uninitialised bytes handed on as const is a warning of its own.
    void* Heap = calloc(1, 100);
    const uintptr_t PoolSlot = Address(Pooled) & ~(SLOT - 1);
    // The last slot of a reservation is held whole, even past its last page.
    for (uintptr_t Inside : {PoolSlot, PoolSlot + SLOT - 1, Address(Large), Address(Large) + SLOT - 1})
        EXPECT_TRUE(appIsVirtualAddress(reinterpret_cast<void*>(Inside))) << std::hex << Inside;
    EXPECT_FALSE(appIsVirtualAddress(Heap));
    EXPECT_FALSE(appIsVirtualAddress(nullptr));
    EXPECT_FALSE(appIsVirtualAddress(reinterpret_cast<void*>(~uintptr_t(0))));

    Malloc.Free(Pooled);
    Malloc.Free(Large);
    free(Heap);
    EXPECT_FALSE(appIsVirtualAddress(reinterpret_cast<void*>(PoolSlot)));
    EXPECT_FALSE(appIsVirtualAddress(Large));
}

// Other threads get the C runtime's heap even when GMalloc could not serve them at all.
TEST_F(FMallocNewTest, OtherThreadsUseTheRuntimeHeap)
{
    FMallocError Placeholder;
    TScopedDevice<FMalloc> Scoped(GMalloc, &Placeholder);
    std::thread(
        []
        {
            for (size_t Alignment : {size_t(0), size_t(64), size_t(4096)})
            {
                void* Block = appMallocNew(100, Alignment);
                EXPECT_FALSE(appIsVirtualAddress(Block)) << Alignment;
                memset(Block, 0xA5, 100);
                appFreeNew(Block, Alignment);
            }
        })
        .join();
}

// A pooled block freed on another thread waits for GMalloc's thread; a heap block comes back
// to GMalloc's thread and goes to the heap.
TEST_F(FMallocNewTest, BlocksFreedAcrossThreadsReachTheirOwnAllocator)
{
    for (size_t Alignment : {size_t(0), size_t(64)})
    {
        void* Pooled = appMallocNew(100, Alignment);
        EXPECT_TRUE(appIsVirtualAddress(Pooled));
        void* Heap = nullptr;
        std::thread(
            [&]
            {
                appFreeNew(Pooled, Alignment);
                Heap = appMallocNew(100, Alignment);
            })
            .join();
        EXPECT_EQ(Malloc.GetCurrentUsed(), 65536) << Alignment;

        appFreeNew(Heap, Alignment);
        ExpectNothingLive();
    }
}

// Libraries' threads allocate and free alongside the main thread and free its blocks. Each
// block carries its owner's tag at both ends, so a block handed out twice, or a queue of
// foreign frees torn by a race, shows.
TEST_F(FMallocNewTest, ThreadsAllocatingAtOnceKeepTheHeapsWhole)
{
    constexpr int32_t Threads = 4;
    constexpr int32_t Rounds = 10000;
    constexpr size_t Slots = 64;
    std::atomic<int32_t> Torn{0};
    // Blocks of the main thread, for the workers to free.
    std::atomic<uint8_t*> Handed[Threads] = {};
    std::atomic<int32_t> Working{Threads};

    auto Churn = [&](int32_t Thread, bool bMallocThread)
    {
        std::mt19937 Random(uint32_t(Thread) + 1);
        std::uniform_int_distribution<uint32_t> Small(1, 32768), Large(32769, 300000), Pick(0, Slots - 1);
        std::vector<std::pair<uint8_t*, uint32_t>> Live(Slots, {nullptr, 0});
        auto Release = [&](size_t Slot)
        {
            auto [Block, Size] = Live[Slot];
            const uint8_t Tag = uint8_t(Thread * Slots + Slot);
            if (Block && (Block[0] != Tag || Block[Size - 1] != Tag))
                Torn++;
            appFreeNew(Block);
        };
        for (int32_t Round = 0; Round < Rounds; Round++)
        {
            const size_t Slot = Pick(Random);
            Release(Slot);
            const uint32_t Size = Round % 16 ? Small(Random) : Large(Random);
            auto* Block = static_cast<uint8_t*>(appMallocNew(Size));
            Block[0] = Block[Size - 1] = uint8_t(Thread * Slots + Slot);
            Live[Slot] = {Block, Size};
            if (bMallocThread)
                appFreeNew(Handed[Round % Threads].exchange(static_cast<uint8_t*>(appMallocNew(16))));
            else
                appFreeNew(Handed[Thread].exchange(nullptr));
        }
        for (size_t Slot = 0; Slot < Slots; Slot++)
            Release(Slot);
    };
    std::vector<std::thread> Workers;
    for (int32_t Thread = 0; Thread < Threads; Thread++)
        Workers.emplace_back(
            [&, Thread]
            {
                Churn(Thread, false);
                Working--;
            });
    while (Working > 0)
        Churn(Threads, true);
    for (std::thread& Worker : Workers)
        Worker.join();
    for (std::atomic<uint8_t*>& Left : Handed)
        appFreeNew(Left.exchange(nullptr));
    CallOnMallocThread();

    EXPECT_EQ(Torn, 0);
    ExpectNothingLive();
}

// Reporting a fatal error allocates, from inside the allocation that failed.
TEST_F(FMallocWindowsTest, ErrorRaisedInsideAnAllocationMayAllocate)
{
    class FAllocatingError : public FOutputDeviceError
    {
    public:
        explicit FAllocatingError(FMalloc& InMalloc) : Malloc(InMalloc) {}
        void Serialize(const char* V, FName) override
        {
            Malloc.Free(Malloc.Malloc(64, "Error"));
            throw FFatalError{V};
        }
        void HandleError() override {}

    private:
        FMalloc& Malloc;
    } Allocating(Malloc);
    TScopedDevice<FOutputDeviceError> Scoped(GError, &Allocating);

    EXPECT_THROW(Malloc.Malloc(0xFFFFFFFFu, "Test"), FFatalError);
    Malloc.HeapCheck();
}

// Every byte asked for is usable, whatever the block's history: fresh, reused, kept or moved by
// Realloc, grown or shrunk, and through operator new. Under AddressSanitizer a byte the
// allocator left poisoned would be reported here.
TEST_F(FMallocWindowsTest, EveryRequestedByteIsUsable)
{
    TScopedDevice<FMalloc> ScopedMalloc(GMalloc, &Malloc);
    for (uint32_t Count : {1u, 15u, 16u, 17u, 100u, 4000u, 32768u, 32769u, 40000u, 200000u})
    {
        for (int32_t Round = 0; Round < 2; Round++)
        {
            auto* Block = static_cast<uint8_t*>(Malloc.Malloc(Count, "Test"));
            memset(Block, 0xA5, Count);
            for (uint32_t NewCount : {Count + 1, Count * 3, Count, std::max(Count / 2, 1u), Count - Count / 8})
            {
                Block = static_cast<uint8_t*>(Malloc.Realloc(Block, NewCount, "Test"));
                memset(Block, 0x5A, NewCount);
            }
            Malloc.Free(Block);
        }
        void* New = appMallocNew(Count);
        memset(New, 0x3C, Count);
        appFreeNew(New);
    }
    Malloc.HeapCheck();
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
}

// Under AddressSanitizer a freed block, and the slack of a live one past the bytes asked for,
// are poisoned: touching them is reported where it happens, in a process of its own.
TEST(FMallocWindowsDeathTest, TouchingWhatIsNotAllocatedIsReported)
{
    if (!ADDRESS_SANITIZER)
        GTEST_SKIP() << "this build has no AddressSanitizer (configure with -DTARVEX_SANITIZE=ON)";
    struct FThing
    {
        virtual ~FThing() = default;
        int32_t Value = 0;
    };
    const struct
    {
        const char* What;
        uint8_t* (*Touched)(FMallocWindows& Malloc);
    } Cases[] = {
        {"a pooled block after it is freed",
         [](FMallocWindows& Malloc) {
             auto* Block = static_cast<uint8_t*>(Malloc.Malloc(100, "Test"));
             Malloc.Free(Block);
             return Block;
         }},
        {"the middle of a freed pooled block",
         [](FMallocWindows& Malloc) {
             auto* Block = static_cast<uint8_t*>(Malloc.Malloc(100, "Test"));
             Malloc.Free(Block);
             return Block + 60;
         }},
        {"a pooled block past its request",
         [](FMallocWindows& Malloc) { return static_cast<uint8_t*>(Malloc.Malloc(100, "Test")) + 100; }},
        {"a large block after it is freed",
         [](FMallocWindows& Malloc) {
             auto* Block = static_cast<uint8_t*>(Malloc.Malloc(40000, "Test"));
             Malloc.Free(Block);
             return Block + 20000;
         }},
        {"a large block past its request",
         [](FMallocWindows& Malloc) { return static_cast<uint8_t*>(Malloc.Malloc(40000, "Test")) + 40000; }},
        {"a block shrunk in place, past its new size",
         [](FMallocWindows& Malloc) {
             auto* Block = static_cast<uint8_t*>(Malloc.Malloc(112, "Test"));
             return static_cast<uint8_t*>(Malloc.Realloc(Block, 100, "Test")) + 104;
         }},
        {"a block that Realloc moved, at its old address",
         [](FMallocWindows& Malloc) {
             auto* Block = static_cast<uint8_t*>(Malloc.Malloc(100, "Test"));
             Malloc.Realloc(Block, 1000, "Test");
             return Block;
         }},
        {"an object given back through the program's operator delete",
         [](FMallocWindows& Malloc) {
             GMalloc = &Malloc;
             FThing* Thing = new (appMallocNew(sizeof(FThing))) FThing;
             Thing->~FThing();
             appFreeNew(Thing);
             return reinterpret_cast<uint8_t*>(&Thing->Value);
         }},
    };
    for (const auto& Case : Cases)
        EXPECT_DEATH(
            {
                static FMallocWindows Malloc;
                Malloc.Init();
                uint8_t* Touched = Case.Touched(Malloc);
                fprintf(stderr, "read %u\n", unsigned(*static_cast<volatile uint8_t*>(Touched)));
            },
            "AddressSanitizer: use-after-poison")
            << Case.What;
}

TEST(FMallocAnsiTest, ServesTheRuntimeHeap)
{
    FMallocAnsi Malloc;
    EXPECT_EQ(Malloc.Malloc(0, "Test"), nullptr);
    EXPECT_EQ(Malloc.Realloc(nullptr, 0, "Test"), nullptr);
    Malloc.Free(nullptr);

    auto* Block = static_cast<uint8_t*>(Malloc.Realloc(nullptr, 10, "Test"));
    ASSERT_NE(Block, nullptr);
    memcpy(Block, "012345678", 10);
    Block = static_cast<uint8_t*>(Malloc.Realloc(Block, 100000, "Test"));
    EXPECT_STREQ(reinterpret_cast<char*>(Block), "012345678");
    EXPECT_EQ(Malloc.Realloc(Block, 0, "Test"), nullptr);

    void* Other = Malloc.Malloc(1, "Test");
    EXPECT_NE(Other, nullptr);
    Malloc.Free(Other);
    Malloc.HeapCheck();
    EXPECT_EQ(Malloc.GetCurrentUsed(), 0);
}

TEST(FMallocAnsiTest, ReportsThatItKeepsNoStatistics)
{
    FMallocAnsi Malloc;
    FLogCapture Log;
    TScopedDevice<FOutputDevice> Scoped(GLog, &Log);
    Malloc.DumpAllocs();
    ASSERT_EQ(Log.Lines.size(), 1u);
    EXPECT_EQ(Log.Lines[0].Text, "Allocation checking disabled");
    EXPECT_EQ(Log.Lines[0].Event, NAME_Exit);
}

TEST(MallocNewTest, AnEmptyRequestStillGetsAnAddress)
{
    void* Block = appMallocNew(0);
    EXPECT_NE(Block, nullptr);
    GMalloc->Free(Block);
}

// Aligned blocks are written whole and freed: under AddressSanitizer, which serves the plain
// allocator here, a block that overruns what GMalloc gave or a wrong address freed is reported.
TEST(MallocNewTest, AlignedBlocksKeepTheirAlignmentAndGoBackWhole)
{
    for (size_t Alignment : {size_t(1), size_t(8), size_t(16), size_t(32), size_t(64), size_t(4096), size_t(65536)})
        for (size_t Size : {size_t(0), size_t(1), size_t(100), size_t(40000)})
        {
            void* Block = appMallocNew(Size, Alignment);
            EXPECT_EQ(Address(Block) % Alignment, 0u) << Alignment << " " << Size;
            memset(Block, 0xA5, Size);
            appFreeNew(Block, Alignment);
        }
    appFreeNew(nullptr, 64);
}

// The nothrow forms get null where the others stop the process.
TEST(MallocNewTest, TryGivesNullForRequestsTooLarge)
{
    const struct
    {
        size_t Size;
        size_t Alignment;
    } Cases[] = {
        {size_t(1) << 31, 0}, {SIZE_MAX, 0}, {(size_t(1) << 31) - 64, 64}, {16, size_t(1) << 31}, {16, size_t(1) << 63},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(appTryMallocNew(Case.Size, Case.Alignment), nullptr) << Case.Size << " " << Case.Alignment;
    void* Block = appTryMallocNew(0);
    EXPECT_NE(Block, nullptr);
    appFreeNew(Block);
}

// 2 GB and more, however the size would narrow to 32 bits, is out of memory.
TEST(MallocNewDeathTest, HugeRequestsAreOutOfMemory)
{
    for (size_t Size : {size_t(1) << 31, size_t(1) << 32, (size_t(1) << 32) + 16, SIZE_MAX})
        EXPECT_EXIT(
            {
                FExitingError Error;
                GError = &Error;
                appMallocNew(Size);
            },
            testing::ExitedWithCode(1), "OutOfMemory")
            << Size;
    EXPECT_EXIT(
        {
            FExitingError Error;
            GError = &Error;
            appMallocNew(16, size_t(1) << 31);
        },
        testing::ExitedWithCode(1), "OutOfMemory");
}

// The placeholder installed on GMalloc's own thread: its use is a fatal error.
TEST(MallocNewDeathTest, ThePlaceholderEndsTheProcess)
{
    EXPECT_DEATH(
        {
            static FMallocWindows Owner;
            Owner.Init();
            static FMallocError Placeholder;
            GMalloc = &Placeholder;
            appMallocNew(16);
        },
        "Called appMalloc before memory init");
}

// Before start-up the placeholder error device ends the process with the text.
TEST(MallocNewDeathTest, OutOfMemoryStopsEvenWhenTheErrorIsDropped)
{
    EXPECT_DEATH(appErrorOutOfMemory(), "OutOfMemory");
}

// Sizes whose page rounding reaches 2 GB or wraps in 32 bits.
TEST(FMallocWindowsDeathTest, HugeRequestsAreOutOfMemory)
{
    for (uint32_t Count : {0x7FFFF001u, 0x80000000u, 0xFFFFF001u, 0xFFFFFFFFu})
        EXPECT_EXIT(
            {
                static FMallocWindows Malloc;
                Malloc.Init();
                FExitingError Error;
                GError = &Error;
                Malloc.Realloc(Malloc.Malloc(100000, "Test"), Count, "Test");
            },
            testing::ExitedWithCode(1), "OutOfMemory")
            << Count;
}

// Caps the address space just above what is mapped, so that a heap can no longer grow.
void CapAddressSpace()
{
    long Pages = 0;
    FILE* Statm = fopen("/proc/self/statm", "r");
    if (!Statm || fscanf(Statm, "%ld", &Pages) != 1)
        std::_Exit(2);
    fclose(Statm);
    const rlim_t Limit = rlim_t(Pages) * getpagesize() + (rlim_t(64) << 20);
    const rlimit AddressSpace = {Limit, Limit};
    setrlimit(RLIMIT_AS, &AddressSpace);
}

// Under AddressSanitizer its allocator must be told to report the refusal as null rather than
// stop the process itself; the option reaches the re-executed child through the environment.
TEST(FMallocAnsiDeathTest, FailedReallocIsOutOfMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* Saved = getenv("ASAN_OPTIONS");
    const std::string SavedOptions = Saved ? Saved : "";
    setenv("ASAN_OPTIONS", (SavedOptions + ":allocator_may_return_null=1").c_str(), 1);

    EXPECT_EXIT(
        {
            FMallocAnsi Malloc;
            void* Block = Malloc.Malloc(64, "Test");
            FExitingError Error;
            GError = &Error;
            CapAddressSpace();
            Malloc.Realloc(Block, 1u << 30, "Test");
        },
        testing::ExitedWithCode(1), "OutOfMemory");

    if (Saved)
        setenv("ASAN_OPTIONS", SavedOptions.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}
} // namespace
