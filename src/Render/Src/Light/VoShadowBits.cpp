// Stored shadow bits into shadow bytes: each row of bits is scanned once with a sliding window
// of seven bits, whose filtered values (ShadowFilterTable, one word of four texels per kernel
// row) are added to the output rows above, at and below it. Rows past the edges fall back on
// the edge row; bits past the ends of a row repeat the end bit.
#include <cstring>

#include "Light/VoLight.h"

namespace
{
constexpr uint8_t UNSHADOWED = 127;

void AddWord(uint8_t* Out, uint32_t Word)
{
    uint32_t Sum;
    std::memcpy(&Sum, Out, 4);
    Sum += Word;
    std::memcpy(Out, &Sum, 4);
}

// The bit of texel t of a row of RowBytes bytes, the end bits repeated past either end.
uint32_t BitAt(const uint8_t* Row, int32_t RowBytes, int32_t t)
{
    if (t < 0)
        return Row[0] & 1;
    if (t >= 8 * RowBytes)
        return Row[RowBytes - 1] >> 7;
    return (Row[t >> 3] >> (t & 7)) & 1;
}

// The seven bits around texels First .. First + 3: bit i is texel First - 2 + i.
uint32_t WindowAt(const uint8_t* Row, int32_t RowBytes, int32_t First)
{
    uint32_t Pattern = 0;
    for (int32_t i = 0; i < 7; i++)
        Pattern |= BitAt(Row, RowBytes, First - 2 + i) << i;
    return Pattern;
}
}

void ExpandShadowBits(const FTextureInfo& LightMap, const uint8_t* Bits, uint8_t* Out)
{
    const int32_t RowBytes = (LightMap.UClamp + 7) / 8;
    const int32_t OutRow = 8 * RowBytes;
    const int32_t Rows = LightMap.VClamp;
    if (!Bits)
    {
        std::memset(Out, UNSHADOWED, static_cast<size_t>(OutRow) * Rows);
        return;
    }
    std::memset(Out, 0, static_cast<size_t>(OutRow) * Rows);
    for (int32_t k = 0; k < Rows; k++)
    {
        const uint8_t* Row = Bits + k * RowBytes;
        uint8_t* Targets[3] = {Out + (k > 0 ? k - 1 : 0) * OutRow, Out + k * OutRow,
                               Out + (k + 1 < Rows ? k + 1 : k) * OutRow};
        for (int32_t First = 0; First < OutRow; First += 4)
        {
            const uint32_t* Words = ShadowFilterTable[WindowAt(Row, RowBytes, First)];
            for (int32_t r = 0; r < 3; r++)
                AddWord(Targets[r] + First, Words[r]);
        }
    }
}
