// The object hash: every object chained by its name and outer, newest first, in a table that
// doubles as objects come, so that its chains stay short however many objects a game holds.
//
// The bucket (name index XOR outer index) & 0xFFF gathers objects made together: names and
// outers made together have indices that rise together, and the XOR cancels much of both, so
// that 100,000 objects in groups of a thousand piled into a few hundred of the 4096 buckets.
// No order depends on which bin an object lies in, only on the order within one: so a bin is
// chosen by the hash of the name's text (the one its name entry keeps) instead. Its low 12
// bits are that hash XOR the outer index; the bits above, which split each of those 4096 bins
// as the table grows, come from the hash alone. Objects of one name and outer always share a
// bin, and growth keeps the order of every chain, so a lookup's first match, and whatever
// walks a bin, meet the objects in the order they always did. Growth rehashes from what an
// object's header holds: its name, and the low bits of the bin it lies in, never the outer,
// which may be gone (a destroyed object stays hashed until it is deleted). A lookup from a
// text has the text's hash before it has the name: it asks for the bin while the name table
// finds the name.
#pragma once

#include <cstdint>

#include "VoObjBas.h"

class FObjectHash
{
public:
    // The bin of a name whose text has that hash (appStrCrcCaps) in the outer of that index
    // (0 for none), in a table of OBJECT_HASH_BINS << SplitBits bins.
    static uint32_t BinOf(uint32_t NameHash, int32_t OuterIndex, int32_t SplitBits)
    {
        return ((NameHash ^ uint32_t(OuterIndex)) & (OBJECT_HASH_BINS - 1)) | SplitOf(NameHash, SplitBits) << 12;
    }

    // The hash of a name's text, as its entry keeps it.
    static uint32_t HashOf(FName Name)
    {
        const FNameEntry* Entry = FName::GetEntry(Name.GetIndex());
        check(Entry);
        return Entry->Hash;
    }

    // The head of the bin of a name in the outer of that index.
    UObject*& Head(FName Name, int32_t OuterIndex) { return HeadOf(HashOf(Name), OuterIndex); }
    UObject*& HeadOf(uint32_t NameHash, int32_t OuterIndex)
    {
        return Bins[BinOf(NameHash, OuterIndex, SplitBits)];
    }

    // Asks for the bin of a name in the outer of that index ahead of its use: a caller about
    // to make many objects knows their bins before it needs them, in a table many times the
    // size of a processor's cache.
    void PrefetchHead(FName Name, int32_t OuterIndex) const
    {
        __builtin_prefetch(&Bins[BinOf(HashOf(Name), OuterIndex, SplitBits)]);
    }

    // The first object of the chain from Head with that name and outer that Fits accepts. The
    // outer is asked first: it is known before the lookup starts, where the name may come from
    // a name table search still waiting on memory, and the objects a chain holds beside the
    // one looked for lie mostly in other outers, so the walk passes them without that wait.
    template<class TFits> static UObject* FindInChain(UObject* Head, FName Name, const UObject* Outer, TFits Fits)
    {
        for (UObject* Object = Head; Object; Object = Object->HashNext)
        {
            if (Object->Outer == Outer && Object->Name == Name && Fits(Object))
                return Object;
        }
        return nullptr;
    }

    // Makes room for one object more (the table doubles when it holds half as many objects as
    // bins); the object is then put at the head of its bin. So a lookup's walk meets at most a
    // quarter of an object on average besides the one it finds, and making an object, whose
    // search for a namesake walks its whole bin, at most half an object: bins that filled up to
    // one object each met twice that, each a wait on memory, and making and destroying an
    // object took a tenth longer.
    void AddOne()
    {
        if (++Count > BinCount() / 2 && SplitBits < MAX_SPLIT_BITS)
            Grow();
    }

    void RemoveOne() { Count--; }

    // No object and the first 4096 bins; a grown table goes back to the allocator.
    void Empty();

    int32_t BinCount() const { return OBJECT_HASH_BINS << SplitBits; }

private:
    // 128 M bins, whose table of 1 GB is the most one allocation may take.
    static constexpr int32_t MAX_SPLIT_BITS = 15;

    // The top SplitBits bits of the hash's 20 above its low 12.
    static uint32_t SplitOf(uint32_t NameHash, int32_t SplitBits)
    {
        return uint32_t((uint64_t(NameHash >> 12) << SplitBits) >> 20);
    }

    void Grow();

    UObject** Bins = First;
    int32_t SplitBits = 0;
    int32_t Count = 0;
    UObject* First[OBJECT_HASH_BINS] = {};
};

extern FObjectHash GObjHash;
