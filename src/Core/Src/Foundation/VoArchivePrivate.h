// What the archives share with the readers that take their bytes another way (the name
// table's entries, the package reader's window): the packed index and the body of a string.
#pragma once

#include <climits>

#include "CoreTypes.h"
#include "VoTemplate.h"

// The packed index of package files: a sign bit, a continuation bit and 6 value bits, then up
// to three bytes of a continuation bit and 7 value bits, then a last byte that carries the top
// bits whole.

inline constexpr int32_t MaxPackedIndexBytes = 5;

// Decodes a packed index from NextByte(), which yields one byte per call. Always in line: the
// package reader decodes thousands of indices of two to five bytes (offsets, sizes, names of
// large tables) from its window, where a call would cost as much as the decoding. Written out
// byte by byte rather than as a loop over the shifts: the loop's counter and its bound cost
// as much again as the bytes.
template<class TNextByte> [[gnu::always_inline]] inline int32_t DecodePackedIndex(TNextByte NextByte)
{
    const uint8_t First = NextByte();
    uint32_t Magnitude = First & 0x3F;
    if (First & 0x40)
    {
        uint8_t Byte = NextByte();
        Magnitude |= static_cast<uint32_t>(Byte & 0x7F) << 6;
        if (Byte & 0x80)
        {
            Byte = NextByte();
            Magnitude |= static_cast<uint32_t>(Byte & 0x7F) << 13;
            if (Byte & 0x80)
            {
                Byte = NextByte();
                Magnitude |= static_cast<uint32_t>(Byte & 0x7F) << 20;
                if (Byte & 0x80)
                    Magnitude |= static_cast<uint32_t>(NextByte()) << 27;
            }
        }
    }
    return static_cast<int32_t>(First & 0x80 ? 0u - Magnitude : Magnitude);
}

// The bytes the packed index at Bytes takes, read from its continuation bits; 0 when it runs
// past the first Available bytes (at least one).
inline int32_t PackedIndexLength(const uint8_t* Bytes, int32_t Available)
{
    if (!(Bytes[0] & 0x40))
        return 1;
    for (int32_t i = 1; i < MaxPackedIndexBytes - 1; i++)
    {
        if (i >= Available)
            return 0;
        if (!(Bytes[i] & 0x80))
            return i + 1;
    }
    return Available >= MaxPackedIndexBytes ? MaxPackedIndexBytes : 0;
}

// Reads Count characters stored 16 bits wide; values above 255 become 127.
template<class TArchive> void LoadWideCharacters(TArchive& Ar, char* Characters, int32_t Count)
{
    for (int32_t i = 0; i < Count; i++)
    {
        uint16_t Unit = 0;
        Ar << Unit;
        Characters[i] = static_cast<char>(Unit < 256 ? Unit : 127);
    }
}

// Reads the characters of a stored string whose count (the packed index in front of it) was
// StoredCount: the count includes the terminator, and a negative count means 16-bit characters.
// A template so that the package reader's own readers take the bytes without virtual calls.
template<class TArchive> void LoadStringCharacters(TArchive& Ar, FString& String, int32_t StoredCount)
{
    bool Wide = StoredCount < 0;
    // INT_MIN has no magnitude: INDEX_NONE makes it fail the check below.
    int32_t Count = !Wide ? StoredCount : StoredCount == INT_MIN ? INDEX_NONE : -StoredCount;
    if (!Ar.IsLoadedCountSound(Count, Wide ? 2 : 1))
        Count = 0;
    // The old characters are not kept: freed first, the block comes from the allocator's
    // ready ones, where a reallocation would move them to the new block. An empty string and
    // a count of 0 ask the allocator for nothing: a control bunch is a row of short lines.
    if (!Count)
    {
        String.Empty();
        return;
    }
    String.ResetUninitialised(Count);
    if (Wide)
        LoadWideCharacters(Ar, String.GetData(), Count);
    else
        Ar.Serialize(String.GetData(), Count);
    if (Count == 1)
        String.Empty();
    else
        String(Count - 1) = 0; // damaged data must not leave the text unterminated
}

// A stored string as read: its packed count, then its characters.
template<class TArchive> void LoadString(TArchive& Ar, FString& String)
{
    int32_t Count = 0;
    Ar.SerializePackedIndex(Count);
    LoadStringCharacters(Ar, String, Count);
}
