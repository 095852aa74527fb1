// The resource cache: a fixed block of memory for derived data that can always be rebuilt
// (posed mesh vertices, light maps, other lighting and rendering data).
//
// Rules of the cache:
// - Items are named by a 64-bit id that their user chooses (0 is reserved for free memory).
//   A user asks with `Get`; on a miss it makes the item with `Create` and fills it. Either
//   call locks the item, and each must be matched by one `Unlock`. `Get` may miss at any
//   time: an unlocked item can be evicted by any later `Create`.
// - A user that kept an item's record may ask it again with `GetKept`, which answers as `Get`
//   would without searching the hash: a record no longer holding that id (evicted, flushed,
//   its record given to another item) or kept from before the cache's last `Init` or `Exit`
//   answers null.
// - Items never move. Records of items live in one array allocated at `Init`; nothing is
//   allocated afterwards. In address order the items tile the whole block without gaps,
//   closed by a terminal record (`LastItem`); an item's size is the distance to the next.
// - The block may be split into segments of a fixed size; no item spans two of them.
// - Eviction picks the cheapest run of unlocked neighbours with room. An item's cost
//   starts at its size (capped below `COST_LOCKED`) and loses a 32nd each tick in which it
//   was not looked up; each lock adds `COST_LOCKED`. Ageing shrinks only the unlocked part,
//   never the weight of the locks, so a held item stays held however many ticks pass.
// - Time stamps are 16 bits wide and compared by their wrapping difference, so the cache
//   keeps working past 65535 ticks.
// - Misuse (a create that finds no room, a flush of a held item, a damaged structure) is a
//   fatal error through `GError`.
// Main thread only: the cache takes no lock.
#pragma once

#include "CoreTypes.h"

class FOutputDevice;

// One item: cached data, or free memory when Id is 0.
struct FResourceItem
{
    uint64_t Id;
    uint8_t* Data;    // start of the item's memory in the block
    uint16_t Time;    // low 16 bits of the cache's tick at the last create or hashed lookup
    uint8_t Segment;  // the segment the memory lies in
    int32_t Cost;     // eviction cost: the unlocked part, plus COST_LOCKED per lock
    FResourceItem* LinearNext; // neighbours in address order
    FResourceItem* LinearPrev;
    FResourceItem* HashNext;   // next item of the same hash bucket

    // Gives back one lock taken by Get or Create.
    void Unlock();
};

class FResourceCache
{
public:
    static constexpr int32_t COST_LOCKED = 0x1000000;
    static constexpr int32_t HASH_COUNT = 16384;

    // Sets the cache up over Memory, or over BytesToAllocate bytes of its own when Memory is
    // null, with MaxItems records. SegmentSize 0 makes one segment of the whole block.
    void Init(int32_t BytesToAllocate, int32_t MaxItems, uint8_t* Memory, int32_t SegmentSize);
    // Checks the structure and frees the records, and the block when FreeMemory is set (only
    // for a block the cache allocated itself).
    void Exit(UBOOL FreeMemory);

    // The item's memory, aligned, with the item locked; null when the id is not cached.
    uint8_t* Get(uint64_t Id, FResourceItem*& Item, int32_t Alignment)
    {
        NumGets++;
        if (Id == MruId && MruItem)
        {
            Item = MruItem;
            Item->Cost += COST_LOCKED;
            return AlignUp(Item->Data, Alignment);
        }
        for (FResourceItem* Hashed = HashItems[GHash(Id)]; Hashed; Hashed = Hashed->HashNext)
        {
            if (Hashed->Id == Id)
            {
                MruId = Id;
                MruItem = Hashed;
                Item = Hashed;
                Hashed->Cost += COST_LOCKED;
                Hashed->Time = static_cast<uint16_t>(Time);
                return AlignUp(Hashed->Data, Alignment);
            }
        }
        return nullptr;
    }

    // The session of the cache: it changes with every Init and Exit, so that a record kept from
    // an earlier one is known stale without being read.
    uint32_t Session() const { return SessionCount; }

    // Get's answer for Id, found through Item, a record that Get or Create handed out for Id in
    // session InSession: null when the record no longer holds Id. Inline: a lit surface asks
    // for its kept static map this way every frame.
    uint8_t* GetKept(uint64_t Id, FResourceItem* Item, uint32_t InSession, int32_t Alignment)
    {
        if (InSession != SessionCount || Item->Id != Id)
            return nullptr;
        NumGets++;
        if (Id != MruId || !MruItem)
        {
            MruId = Id;
            MruItem = Item;
            Item->Time = static_cast<uint16_t>(Time);
        }
        Item->Cost += COST_LOCKED;
        return AlignUp(Item->Data, Alignment);
    }

    // The aligned start of a new, locked item of CreateSize bytes, made by evicting the
    // cheapest run of unlocked items with room for CreateSize + SafetyPad.
    uint8_t* Create(uint64_t Id, FResourceItem*& Item, int32_t CreateSize, int32_t Alignment, int32_t SafetyPad);
    // Frees every item whose id matches Id in the bits of Mask (low 32 bits only); Mask
    // 0xFFFFFFFF frees the one item Id, Id 0 frees everything. A held item is a fatal error
    // unless IgnoreLocked is set, in which case it stays.
    void Flush(uint64_t Id = 0, uint32_t Mask = 0, UBOOL IgnoreLocked = 0);
    // Ages the items; once per frame.
    void Tick();
    // "DUMPCACHE": one line per item in address order. 1 when the command was handled.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar);
    // The statistics line, cut to Size characters; resets the counters it reports.
    void Status(char* Result, int32_t Size);
    // Validates the whole structure with assertions.
    void CheckState();

    // The hash bucket of an id, from its low 32 bits.
    static uint32_t GHash(uint64_t Id)
    {
        const uint32_t Low = static_cast<uint32_t>(Id);
        return (Low ^ (Low >> 12) ^ (Low >> 24)) & (HASH_COUNT - 1);
    }

private:
    static uint8_t* AlignUp(uint8_t* Ptr, int32_t Alignment)
    {
        const uintptr_t Address = reinterpret_cast<uintptr_t>(Ptr);
        const uintptr_t Align = static_cast<uintptr_t>(Alignment);
        return reinterpret_cast<uint8_t*>((Address + Align - 1) / Align * Align);
    }

    // Whether the item holds at least one lock.
    static bool IsLocked(const FResourceItem* Item) { return Item->Cost >= COST_LOCKED; }
    // Ticks since the item was stamped, by wrapping 16-bit arithmetic.
    uint16_t AgeOf(const FResourceItem* Item) const { return static_cast<uint16_t>(Time - Item->Time); }

    // A free record from UnusedItems, describing free memory at Data.
    FResourceItem* TakeRecord(uint8_t* Data, uint8_t Segment);
    void ReleaseRecord(FResourceItem* Item);
    // Takes Item out of the address list; its memory joins the item before it.
    static void UnlinkLinear(FResourceItem* Item);
    void Unhash(FResourceItem* Item);
    FResourceItem* FindHashed(uint64_t Id) const;
    // The first and last item of the cheapest run with room; false when every run with room
    // holds a lock.
    bool FindCheapestRun(int32_t CreateSize, int32_t Alignment, int32_t SafetyPad, FResourceItem*& First,
                         FResourceItem*& Last) const;
    void ReportNoRoom(uint64_t Id, int32_t CreateSize, int32_t Alignment, int32_t SafetyPad);
    // Frees one item; returns the item after it (or after what it merged with).
    FResourceItem* FlushItem(FResourceItem* Item, UBOOL IgnoreLocked);
    // Asserts one free item per segment, as a full flush leaves the cache.
    void CheckAllFree();
    // Counts one item of the tick's pass under its state.
    void CountItem(const FResourceItem* Item);

    int32_t Initialized = 0;
    uint32_t SessionCount = 0;
    int32_t Time = 0;
    uint64_t MruId = 0;
    FResourceItem* MruItem = nullptr;
    FResourceItem* ItemMemory = nullptr;
    FResourceItem* CacheItems = nullptr;
    FResourceItem* LastItem = nullptr;
    FResourceItem* UnusedItems = nullptr;
    FResourceItem* HashItems[HASH_COUNT] = {};
    uint8_t* CacheMemory = nullptr;

    // Statistics. The item and byte counts are taken by each tick; a Get is too short to time.
    int32_t NumGets = 0;
    int32_t NumCreates = 0;
    int32_t CreateCycles = 0;
    int32_t TickCycles = 0;
    int32_t ItemsFresh = 0;
    int32_t ItemsStale = 0;
    int32_t ItemsLocked = 0;
    int32_t MemFresh = 0;
    int32_t MemStale = 0;

    int32_t ItemsTotal = 0;
    int32_t MemTotal = 0;
};

inline void FResourceItem::Unlock()
{
    Cost -= FResourceCache::COST_LOCKED;
}

// The engine's cache, set up at engine start from its "CacheSizeMegs" setting.
extern FResourceCache GCache;
