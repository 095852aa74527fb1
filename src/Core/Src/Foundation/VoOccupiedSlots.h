// Which slots of a table hold an entry, a bit a slot. A table whose indices are reused never
// shrinks: after a level of a million objects is freed its slots stay, nearly all empty, and a
// pass that tests every slot reads megabytes of nulls to find the few thousand entries left.
// Stepping through the bits instead, a pass passes 64 empty slots at one read; and a second
// level of bits, one a word of the first that holds any, passes 4096 at one read, so that a
// pass's cost follows the entries, not the most the table ever held. (A collection of a small
// heap makes six passes: with the first level alone, their reads of the empty words after a
// million objects went cost as much as a tenth of its walk of ten thousand.)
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
        {
            Words.AddZeroed(Word + 1 - Words.Num());
            const int32_t UsedWords = (Word >> WORD_SHIFT) + 1;
            if (UsedWords > UsedWordBits.Num())
                UsedWordBits.AddZeroed(UsedWords - UsedWordBits.Num());
        }
        Words(Word) |= BitOf(Slot);
        UsedWordBits(Word >> WORD_SHIFT) |= BitOf(Word);
    }

    void Vacate(int32_t Slot)
    {
        const int32_t Word = Slot >> WORD_SHIFT;
        Words(Word) &= ~BitOf(Slot);
        if (!Words(Word))
            UsedWordBits(Word >> WORD_SHIFT) &= ~BitOf(Word);
    }

    void Empty()
    {
        Words.Empty();
        UsedWordBits.Empty();
    }

    // From, stepped over the empty slots below End: the first occupied slot from From on, End
    // when none is below it, or From itself when it is at End or past it.
    int32_t NextFrom(int32_t From, int32_t End) const
    {
        if (From >= End)
            return From;
        int32_t Word = From >> WORD_SHIFT;
        if (Word >= Words.Num())
            return End;
        uint64_t Bits = Words(Word) & (~uint64_t(0) << (From & WORD_MASK));
        if (!Bits)
        {
            Word = NextUsedWordAfter(Word);
            if (Word == INDEX_NONE)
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

    // The first word after Word that holds an occupied slot, or INDEX_NONE.
    int32_t NextUsedWordAfter(int32_t Word) const
    {
        const int32_t After = Word + 1;
        int32_t Group = After >> WORD_SHIFT;
        if (Group >= UsedWordBits.Num())
            return INDEX_NONE;
        uint64_t Used = UsedWordBits(Group) & (~uint64_t(0) << (After & WORD_MASK));
        while (!Used)
        {
            if (++Group == UsedWordBits.Num())
                return INDEX_NONE;
            Used = UsedWordBits(Group);
        }
        return (Group << WORD_SHIFT) + std::countr_zero(Used);
    }

    TArray<uint64_t> Words;
    TArray<uint64_t> UsedWordBits; // bit w: Words(w) is not zero
};
