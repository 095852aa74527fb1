// The floor that the name table's and the object hash's layout set for a lookup: chained bins
// (4096 at first, doubling as entries come), every bin a chain linked through its members,
// newest first. A lookup cannot do
// without walking its bin's chain link by link up to what it finds (or to the end, for a
// miss), each link a wait on memory, and looking at each member on the way to tell whether
// it is the one. These walks do only that, told beforehand where to stop: they read each
// member's link and what identifies it (a name entry's whole hash, which it keeps beside its
// link; an object's name and outer), and fold what they read into Seen so that the reads stay.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "VoName.h"
#include "VoText.h"

class UObject;

// The first entry of each bin of the name table, found from the entries themselves: the one
// in its bin that no other entry links to.
class FNameBinHeads
{
public:
    FNameBinHeads() : Mask(uint32_t(FName::GetHashBins()) - 1), Heads(size_t(Mask) + 1, nullptr)
    {
        std::unordered_set<const FNameEntry*> Linked;
        for (int32_t i = 0; i < FName::GetMaxNames(); i++)
        {
            if (const FNameEntry* Entry = FName::GetEntry(i))
                Linked.insert(Entry->HashNext);
        }
        for (int32_t i = 0; i < FName::GetMaxNames(); i++)
        {
            const FNameEntry* Entry = FName::GetEntry(i);
            if (Entry && !Linked.count(Entry))
                Heads[appStrCrcCaps(Entry->Name) & Mask] = Entry;
        }
    }

    // The bin of Text hashed as a lookup hashes it, walked to Target (null: to its end).
    const FNameEntry* WalkTo(const char* Text, const FNameEntry* Target, uint32_t& Seen) const
    {
        const FNameEntry* Entry = Heads[appStrCrcCaps(Text) & Mask];
        uint32_t Read = 0;
        for (; Entry != Target; Entry = Entry->HashNext)
            Read ^= Entry->Hash;
        Seen ^= Read;
        return Entry;
    }

private:
    uint32_t Mask;
    std::vector<const FNameEntry*> Heads;
};

// An object bucket's chain walked from its head to Target (null: to its end). An object's
// link (HashNext), outer and name lie 16, 48 and 60 bytes in: the layout is the package
// format's.
inline const UObject* WalkObjectChainTo(const UObject* Head, const UObject* Target, uint32_t& Seen)
{
    auto Field = [](const UObject* Object, size_t Offset) { return reinterpret_cast<const uint8_t*>(Object) + Offset; };
    const UObject* Object = Head;
    uint32_t Read = 0;
    for (; Object != Target; Object = *reinterpret_cast<const UObject* const*>(Field(Object, 16)))
        Read ^= uint32_t(*reinterpret_cast<const uintptr_t*>(Field(Object, 48))) ^ *reinterpret_cast<const uint32_t*>(Field(Object, 60));
    Seen ^= Read;
    return Object;
}
