// Which slots of a table hold an entry, a bit a slot. A table whose indices are reused never
// shrinks: after a level of a million objects is freed its slots stay, nearly all empty, and a
// pass that tests every slot reads megabytes of nulls to find the few thousand entries left.
// Stepping through the bits instead, a pass passes 64 empty slots at one read, and its cost
// follows the entries, not the most the table ever held.
//
// The table's owner keeps the bits right: Occupy where a slot gets its entry, Vacate where it
// loses it, Empty with the table. A pass asks for its next slot afresh at each step, so it
// sees a slot filled or emptied behind or ahead of it just as a pass testing the slots would.
#pragma once

#include <bit>
#include <cstdint>

#include "VoTemplate.h"

class FOccupiedSlots
{
public:
    void Occupy(int32_t Slot)
    {
        const int32_t Word = Slot >> WORD_SHIFT;
        if (Word >= Words.Num())
            Words.AddZeroed(Word + 1 - Words.Num());
        Words(Word) |= BitOf(Slot);
    }

    void Vacate(int32_t Slot) { Words(Slot >> WORD_SHIFT) &= ~BitOf(Slot); }

    void Empty() { Words.Empty(); }

    // From, stepped over the empty slots below End: the first occupied slot from From on, End
    // when none is below it, or From itself when it is at End or past it.
    int32_t NextFrom(int32_t From, int32_t End) const
    {
        if (From >= End)
            return From;
        const int32_t WordCount = Words.Num();
        int32_t Word = From >> WORD_SHIFT;
        if (Word >= WordCount)
            return End;
        uint64_t Bits = Words(Word) & (~uint64_t(0) << (From & WORD_MASK));
        while (!Bits)
        {
            if (++Word == WordCount)
                return End;
            Bits = Words(Word);
        }
        const int32_t Slot = (Word << WORD_SHIFT) + std::countr_zero(Bits);
        return Slot < End ? Slot : End;
    }

private:
    static constexpr int32_t WORD_SHIFT = 6;
    static constexpr int32_t WORD_MASK = 63;

    static uint64_t BitOf(int32_t Slot) { return uint64_t(1) << (Slot & WORD_MASK); }

    TArray<uint64_t> Words;
};
