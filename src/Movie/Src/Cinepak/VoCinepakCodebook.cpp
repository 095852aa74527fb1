// Codebook chunks. The high byte of the chunk id says which codebook (bit 1: V1, else V4),
// the entries' form (bit 2: 4 bytes of grey, else 6 bytes of colour) and whether only some
// entries are sent (bit 0: a 32-bit flag word, most significant bit first, before every 32
// entries names those that follow).
#include <algorithm>

#include "VoCinepak.h"

namespace
{
constexpr int32_t ENTRIES = 256;
constexpr int32_t FLAG_BITS = 32;

uint32_t Channel(int32_t Value)
{
    return uint32_t(std::clamp(Value, 0, 255));
}

// Y0 Y1 Y2 Y3 with U and V (signed; 0 for grey) as four opaque pixels.
FCinepakEntry EntryOf(const uint8_t* Luma, int32_t U, int32_t V)
{
    FCinepakEntry Entry;
    for (int32_t i = 0; i < 4; i++)
    {
        const int32_t Y = Luma[i];
        Entry.Pixels[i] = 0xFF000000u | Channel(Y + 2 * V) << 16 | Channel(Y - (U >> 1) - V) << 8 | Channel(Y + 2 * U);
    }
    return Entry;
}
}

void DecodeCinepakCodebook(FCinepakStripBooks& Books, uint16_t Id, const uint8_t* Data, int32_t Size)
{
    const int32_t Kind = Id >> 8;
    FCinepakEntry* Book = Kind & 2 ? Books.V1 : Books.V4;
    const bool bGrey = Kind & 4;
    const bool bSelective = Kind & 1;
    const int32_t EntrySize = bGrey ? 4 : 6;
    int32_t Pos = 0;
    uint32_t Flags = 0;
    for (int32_t Index = 0; Index < ENTRIES; Index++)
    {
        if (bSelective && Index % FLAG_BITS == 0)
        {
            if (Size - Pos < 4)
                return;
            Flags = CinepakRead32(Data + Pos);
            Pos += 4;
        }
        if (bSelective && !(Flags & 0x80000000u >> Index % FLAG_BITS))
            continue;
        if (Size - Pos < EntrySize)
            return;
        const uint8_t* Entry = Data + Pos;
        Book[Index] = bGrey ? EntryOf(Entry, 0, 0) : EntryOf(Entry, int8_t(Entry[4]), int8_t(Entry[5]));
        Pos += EntrySize;
    }
}
