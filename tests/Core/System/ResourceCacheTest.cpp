/*
 * Checks the resource cache through its calls, the addresses it returns and its DUMPCACHE listing.
 * An item's cost starts as its size in bytes, and each lock adds COST_LOCKED. A Tick in which the
 * item was neither made nor looked up takes off cost >> 5, and Create evicts the cheapest run that
 * is long enough. Tests shape the costs with Create, Get and Tick, then look at what is left.
 * Create and a successful Get each leave a lock, which must be given back with Unlock before the
 * item can be evicted or flushed normally.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "VoCache.h"

namespace
{
constexpr int32_t MEG = 1024 * 1024;

// A cache of its own per test, with fatal errors unwinding as text and the log kept.
class ResourceCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Fatal errors now unwind out of the cache call, so FatalErrorOf can return their text and
        // the test can go on.
        GError = &Error;
        GLog = &Log;
    }
    void TearDown() override
    {
        // Exit comes first, while the test's own devices still take whatever the cache reports.
        Cache->Exit(OwnsMemory);
        GError = SavedError;
        GLog = SavedLog;
    }

    // Without Memory the cache provides its own block. OwnsMemory remembers which it was, because
    // TearDown must not have Exit release a block that belongs to the test.
    void Init(int32_t Bytes, int32_t SegmentSize = 0, uint8_t* Memory = nullptr)
    {
        OwnsMemory = Memory == nullptr;
        Cache->Init(Bytes, 2048, Memory, SegmentSize);
    }

    // Creates an item and gives its lock back at once.
    uint8_t* CreateUnlocked(uint64_t Id, int32_t Size, int32_t Alignment = 1)
    {
        FResourceItem* Item = nullptr;
        uint8_t* Data = Cache->Create(Id, Item, Size, Alignment, 0);
        // A locked item cannot be evicted. From here on the returned address is good only until a
        // later Create or Flush takes the item.
        Item->Unlock();
        return Data;
    }

    // One text per item in memory order: the low byte of the id in hex, the size in brackets, and
    // the state. Free space is listed as id 00, Empty. The listing has its own device, so it does
    // not mix with Log.
    std::vector<std::string> Dump()
    {
        FKeepingDevice Listing;
        EXPECT_TRUE(Cache->Exec("DUMPCACHE", Listing));
        return Listing.Texts;
    }

    std::unique_ptr<FResourceCache> Cache = std::make_unique<FResourceCache>();
    UBOOL OwnsMemory = 1;
    FThrowingErrorDevice Error;
    FKeepingDevice Log;

private:
    // Both are read when the fixture is constructed, before SetUp replaces the globals.
    FOutputDeviceError* SavedError = GError;
    FOutputDevice* SavedLog = GLog;
};

TEST_F(ResourceCacheTest, FirstCreateTakesTheBlockStartAndLeavesOneFreeItemBehind)
{
    std::vector<uint8_t> Block(MEG);
    Init(MEG, 0, Block.data());
    EXPECT_EQ(Dump(), (std::vector<std::string>{"00 [1048576]: Empty"}));

    FResourceItem* Item = nullptr;
    EXPECT_EQ(Cache->Create(0x1234, Item, 1000, 1, 0), Block.data());
    // The cost is the size plus the weight of the one lock Create leaves. The listing then shows
    // the low byte of 0x1234, and 1048576 - 1000 = 1047576 bytes free behind the item.
    EXPECT_EQ(Item->Cost, 1000 + FResourceCache::COST_LOCKED);
    EXPECT_EQ(Dump(), (std::vector<std::string>{"34 [1000]: Locked", "00 [1047576]: Empty"}));
    Item->Unlock();
    Cache->CheckState();
}

TEST_F(ResourceCacheTest, SegmentsStartFreeAndNoItemSpansTwo)
{
    // 1048576 bytes make three segments of 300000 and a last one of the remaining 148576. Item 1
    // leaves 100000 bytes in the first segment, so item 2 goes to the start of the second and
    // leaves 300000 - 150001 = 149999 there.
    Init(MEG, 300000);
    EXPECT_EQ(Dump(), (std::vector<std::string>{"00 [300000]: Empty", "00 [300000]: Empty", "00 [300000]: Empty",
                                                "00 [148576]: Empty"}));
    CreateUnlocked(1, 200000);
    // 150000 bytes are free in the first segment, but a run may not cross into the next.
    FResourceItem* Item = nullptr;
    Cache->Create(2, Item, 150001, 1, 0);
    Item->Unlock();
    EXPECT_EQ(Dump(), (std::vector<std::string>{"01 [200000]: Fresh", "00 [100000]: Empty", "02 [150001]: Fresh",
                                                "00 [149999]: Empty", "00 [300000]: Empty", "00 [148576]: Empty"}));
    // One byte more than the largest segment can never be placed, even with free space elsewhere.
    EXPECT_NE(FatalErrorOf([&] { Cache->Create(3, Item, 300001, 1, 0); }), "");
}

TEST_F(ResourceCacheTest, SecondGetInATickTakesTheRecentPathAndAddsALock)
{
    Init(MEG);
    uint8_t* Data = CreateUnlocked(7, 320);
    Cache->Tick();

    FResourceItem* First = nullptr;
    FResourceItem* Second = nullptr;
    EXPECT_EQ(Cache->Get(7, First, 1), Data);
    EXPECT_EQ(Cache->Get(7, Second, 1), Data);
    EXPECT_EQ(First, Second);
    // Both calls return the same record, and each adds its own lock, so the item stays Locked
    // until the second Unlock.
    EXPECT_EQ(First->Cost, 320 + 2 * FResourceCache::COST_LOCKED);
    First->Unlock();
    EXPECT_EQ(Dump()[0], "07 [320]: Locked");
    Second->Unlock();
    EXPECT_EQ(Dump()[0], "07 [320]: Fresh");

    FResourceItem* Missing = nullptr;
    EXPECT_EQ(Cache->Get(8, Missing, 1), nullptr);
}

TEST_F(ResourceCacheTest, CostAgesOnlyInTicksWithoutALookup)
{
    Init(MEG);
    CreateUnlocked(5, 320);
    Cache->Tick(); // the tick it was made in
    EXPECT_EQ(Dump()[0], "05 [320]: Stale");
    Cache->Tick();
    FResourceItem* Item = nullptr;
    ASSERT_NE(Cache->Get(5, Item, 1), nullptr);
    // The first Tick closes the tick of creation and takes nothing; the second takes 320 >> 5 =
    // 10, leaving 310. The lock from Get is subtracted before comparing.
    EXPECT_EQ(Item->Cost - FResourceCache::COST_LOCKED, 310);
    Item->Unlock();
    Cache->Tick(); // looked up in this tick: no ageing
    EXPECT_EQ(Item->Cost, 310);
    Cache->Tick();
    // 310 >> 5 is 9, so 301 is left.
    EXPECT_EQ(Item->Cost, 310 - (310 >> 5));
}

TEST_F(ResourceCacheTest, AHeldItemKeepsItsLockThroughAgeingAndIsNeverEvicted)
{
    Init(4096);
    FResourceItem* Held = nullptr;
    Cache->Create(1, Held, 4096, 1, 0);
    for (int32_t i = 0; i < 1000; i++)
        Cache->Tick();
    // Ageing may only eat into the size part of the cost. If it reached the lock's weight, a held
    // item would in time look free to evict.
    EXPECT_GE(Held->Cost, FResourceCache::COST_LOCKED);
    EXPECT_EQ(Dump(), (std::vector<std::string>{"01 [4096]: Locked"}));

    FResourceItem* Item = nullptr;
    // The only item is locked and fills all 4096 bytes, so no run can be freed for even 100 bytes.
    EXPECT_EQ(FatalErrorOf([&] { Cache->Create(2, Item, 100, 1, 0); }),
              "Create 00000000.00000002 failed: Size=100 Pad=0 Align=1 NumLocked=1 BytesLocked=4096/4096");
    // Once given back, its unlocked part has aged away and it goes first.
    Held->Unlock();
    EXPECT_LT(Held->Cost, 4096);
    CreateUnlocked(2, 100);
}

TEST_F(ResourceCacheTest, TimeStampsKeepWorkingPast65535Ticks)
{
    // 70000 ticks go beyond what a 16-bit counter can hold, and the ageing afterwards must be the
    // same as in a new cache.
    Init(MEG);
    for (int32_t i = 0; i < 70000; i++)
        Cache->Tick();
    CreateUnlocked(3, 640);
    EXPECT_EQ(Dump()[0], "03 [640]: Fresh");
    Cache->Tick();
    EXPECT_EQ(Dump()[0], "03 [640]: Stale");

    FResourceItem* Item = nullptr;
    ASSERT_NE(Cache->Get(3, Item, 1), nullptr);
    Item->Unlock();
    EXPECT_EQ(Dump()[0], "03 [640]: Fresh");
    Cache->Tick(); // looked up in this tick
    EXPECT_EQ(Item->Cost, 640);
    Cache->Tick();
    // 640 - (640 >> 5) = 620.
    EXPECT_EQ(Item->Cost, 620);
}

TEST_F(ResourceCacheTest, EvictionTakesTheCheapestRunAndTheFirstOfEqualOnes)
{
    Init(4000);
    uint8_t* Starts[4];
    for (int32_t i = 0; i < 4; i++)
        Starts[i] = CreateUnlocked(i + 1, 1000);
    // The first Tick takes nothing and the second brings all four items from 1000 to 969.
    Cache->Tick();
    Cache->Tick();
    // B and C are looked up in the next tick, A and D age once more.
    for (uint64_t Id : {2, 3})
    {
        FResourceItem* Item = nullptr;
        ASSERT_NE(Cache->Get(Id, Item, 1), nullptr);
        Item->Unlock();
    }
    // Items 1 and 4 drop to 969 - 30 = 939, while items 2 and 3 stay at 969.
    Cache->Tick();

    FResourceItem* Item = nullptr;
    // Items 1 and 4 are equally cheap, and the first in memory goes. The new item 9 costs 1000, so
    // the next Create takes item 4's place.
    EXPECT_EQ(Cache->Create(9, Item, 1000, 1, 0), Starts[0]);
    Item->Unlock();
    EXPECT_EQ(Cache->Create(10, Item, 1000, 1, 0), Starts[3]);
    Item->Unlock();
    FResourceItem* Kept = nullptr;
    EXPECT_EQ(Cache->Get(2, Kept, 1), Starts[1]);
    Kept->Unlock();
    Cache->CheckState();
}

TEST_F(ResourceCacheTest, EverythingLockedIsFatalAfterTheListing)
{
    Init(3000);
    FResourceItem* Items[3];
    for (int32_t i = 0; i < 3; i++)
        Cache->Create(0x100000000ull * 0xAB + i + 1, Items[i], 1000, 1, 0);
    // Cleared so that only the listing written by the failing Create is compared.
    Log.Texts.clear();

    FResourceItem* Item = nullptr;
    // The id is printed as two halves in hex, high half first. The request is small, but all 3000
    // bytes are locked.
    EXPECT_EQ(FatalErrorOf([&] { Cache->Create(0xABCDEF0012345678ull, Item, 10, 8, 16); }),
              "Create abcdef00.12345678 failed: Size=10 Pad=16 Align=8 NumLocked=3 BytesLocked=3000/3000");
    EXPECT_EQ(Log.Texts, (std::vector<std::string>{"01 [1000]: Locked", "02 [1000]: Locked", "03 [1000]: Locked"}));
    for (FResourceItem* Held : Items)
        Held->Unlock();
}

TEST_F(ResourceCacheTest, FullFlushLeavesOneFreeItemPerSegment)
{
    Init(MEG, 300000);
    // The sizes run from 20001 to 20040. No segment can hold more than 14 of them, so the flush
    // has to join many neighbours in several segments without merging across a border.
    for (uint64_t Id = 1; Id <= 40; Id++)
        CreateUnlocked(Id, 20000 + static_cast<int32_t>(Id));
    Cache->Flush();
    EXPECT_EQ(Dump(), (std::vector<std::string>{"00 [300000]: Empty", "00 [300000]: Empty", "00 [300000]: Empty",
                                                "00 [148576]: Empty"}));
    Cache->CheckState();

    FResourceItem* Held = nullptr;
    Cache->Create(5, Held, 100, 1, 0);
    EXPECT_EQ(FatalErrorOf([&] { Cache->Flush(); }), "Flushed locked cache object 00000000.00000005");
    Held->Unlock();
}

TEST_F(ResourceCacheTest, FlushingOneLockedItemIsFatalUnlessIgnored)
{
    Init(MEG);
    FResourceItem* Held = nullptr;
    uint8_t* Data = Cache->Create(0x500000006ull, Held, 100, 1, 0);
    // The last argument lets the flush pass over a locked item instead of failing; the item must
    // survive with its data in place.
    Cache->Flush(0x500000006ull, 0xFFFFFFFF, 1);
    FResourceItem* Found = nullptr;
    EXPECT_EQ(Cache->Get(0x500000006ull, Found, 1), Data);
    EXPECT_EQ(Found, Held);
    EXPECT_EQ(FatalErrorOf([&] { Cache->Flush(0x500000006ull, 0xFFFFFFFF, 0); }),
              "Flushed locked cache object 00000005.00000006");
    // Two locks are held, one from Create and one from the Get above, and the failed flush removed
    // neither. Both must go before the last Flush can succeed.
    Held->Unlock();
    Held->Unlock();
    Cache->Flush(0x500000006ull, 0xFFFFFFFF, 0);
    EXPECT_EQ(Cache->Get(0x500000006ull, Found, 1), nullptr);
    Cache->CheckState();
}

TEST_F(ResourceCacheTest, MaskedFlushComparesTheLowBitsOnly)
{
    Init(MEG);
    for (uint64_t Id : {0x100000011ull, 0x200000011ull, 0x12ull, 0x111ull})
        CreateUnlocked(Id, 100);
    // Under the mask 0xFF the ids 0x100000011, 0x200000011 and 0x111 all become 0x11 and go; 0x12
    // stays.
    Cache->Flush(0x11, 0xFF, 0);
    FResourceItem* Item = nullptr;
    EXPECT_EQ(Cache->Get(0x100000011ull, Item, 1), nullptr);
    EXPECT_EQ(Cache->Get(0x200000011ull, Item, 1), nullptr);
    EXPECT_EQ(Cache->Get(0x111ull, Item, 1), nullptr);
    ASSERT_NE(Cache->Get(0x12ull, Item, 1), nullptr);
    Item->Unlock();
    Cache->CheckState();
}

TEST_F(ResourceCacheTest, AlignmentOf256BytesOrMoreIsBizarre)
{
    alignas(4096) static uint8_t Block[8192];
    // The block starts one byte past a 4096-byte border, so the cache must align the real address
    // and not the offset in its memory: the first multiple of 64 is Block + 64.
    Init(8191, 0, Block + 1);
    FResourceItem* Item = nullptr;
    uint8_t* Data = Cache->Create(1, Item, 100, 64, 0);
    EXPECT_EQ(Data, Block + 64);
    Item->Unlock();
    EXPECT_EQ(FatalErrorOf([&] { Cache->Create(2, Item, 100, 4096, 0); }), "Bizarre cache alignment");
}

// An item of a lock's weight or more in bytes would look held for ever once unlocked.
TEST_F(ResourceCacheTest, AHugeUnlockedItemIsNotHeld)
{
    Init(20 * MEG);
    CreateUnlocked(1, 17 * MEG);
    EXPECT_EQ(Dump()[0], "01 [17825792]: Fresh");
    Cache->Flush();
    EXPECT_EQ(Dump(), (std::vector<std::string>{"00 [20971520]: Empty"}));
}

TEST_F(ResourceCacheTest, StatusReportsAndResetsTheCounters)
{
    Init(MEG);
    CreateUnlocked(1, 4096);
    FResourceItem* Item = nullptr;
    Cache->Get(1, Item, 1);
    Item->Unlock();
    // A miss leaves no lock to give back, but it counts as a get like the hit before it, hence
    // Gets=0002.
    Cache->Get(2, Item, 1);
    Cache->Tick();
    char Line[1024];
    Cache->Status(Line, sizeof(Line));
    EXPECT_THAT(std::string(Line), testing::MatchesRegex("Gets=0002 \\(00\\.0\\) Crts=001 \\([0-9. ]+\\) "
                                                         "Fresh=004K Stale=000K Items=001 Tick=[0-9. ]+"));
    // The first call has reset the counts of gets and creates; Fresh describes what the cache
    // holds and stays at 4K.
    Cache->Status(Line, sizeof(Line));
    EXPECT_THAT(std::string(Line), testing::StartsWith("Gets=0000 (00.0) Crts=000 (00.0) Fresh=004K"));
}
}

// A record kept from Get answers as Get would, with its lock, until its item goes: evicted at
// the head of a run (the record reused), evicted behind it (the record released), flushed, or
// the cache started again.
TEST_F(ResourceCacheTest, AKeptRecordAnswersAsGetUntilItsItemGoes)
{
    struct FCase
    {
        const char* Name;
        std::function<void()> Remove;
    };
    const FCase Cases[] = {
        {"still there", [] {}},
        {"evicted at the head of a run", [this] { CreateUnlocked(9, 1000); }},
        {"evicted behind the head of a run", [this] { CreateUnlocked(9, 4000); }},
        {"flushed", [this] { Cache->Flush(2, 0xFFFFFFFF); }},
        {"the cache started again",
         [this] {
             // The new cache has the same size, but the session number read before this no longer
             // matches, so the kept record must not be answered from.
             Cache->Exit(1);
             Init(4000);
         }},
    };
    for (const FCase& Case : Cases)
    {
        Init(4000);
        CreateUnlocked(1, 1000);
        const uint8_t* Data = CreateUnlocked(2, 1000);
        CreateUnlocked(3, 2000);
        FResourceItem* Kept = nullptr;
        ASSERT_EQ(Cache->Get(2, Kept, 1), Data) << Case.Name;
        Kept->Unlock();
        // Read together with the record: GetKept needs both to tell whether the record still
        // stands for the item.
        const uint32_t Session = Cache->Session();
        // Item 2 alone ages in the last tick: the cheapest item of 1000 bytes.
        Cache->Tick();
        Cache->Tick();
        for (const uint64_t Id : {1, 3})
        {
            FResourceItem* Item = nullptr;
            ASSERT_NE(Cache->Get(Id, Item, 1), nullptr);
            Item->Unlock();
        }
        Cache->Tick();
        Case.Remove();
        // Compared by address, which works because the loop takes each case by reference.
        const bool There = &Case == &Cases[0];
        EXPECT_EQ(Cache->GetKept(2, Kept, Session, 1), There ? Data : nullptr) << Case.Name;
        if (There)
        {
            // Masks off the size part of the cost, leaving the locks: exactly one, as after a
            // plain Get.
            EXPECT_EQ(Kept->Cost & ~(FResourceCache::COST_LOCKED - 1), FResourceCache::COST_LOCKED) << "one lock";
            Kept->Unlock();
        }
        Cache->CheckState();
        Cache->Exit(1);
    }
    // Each round ends with Exit, so the cache is started once more for the Exit in TearDown.
    Init(4000);
}
