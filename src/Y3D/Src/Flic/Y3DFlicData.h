// The FLIC player's view of its data: a bounded reader over one chunk and the frame buffer as a
// canvas that clips every write to `Height` lines of `Width` pixels.
#pragma once

#include <algorithm>
#include <cstring>

#include "CoreTypes.h"

// Chunk types and header sizes of the FLIC format.
inline constexpr uint16_t FLIC_FrameChunk = 0xF1FA;
inline constexpr uint32_t FLIC_FrameHeaderBytes = 16;
inline constexpr uint32_t FLIC_SubchunkHeaderBytes = 6;
inline constexpr uint16_t FLIC_Color256 = 4;
inline constexpr uint16_t FLIC_DeltaFlc = 7;
inline constexpr uint16_t FLIC_DeltaFli = 12;
inline constexpr uint16_t FLIC_Brun = 15;
inline constexpr uint16_t FLIC_Copy = 16;

// Little-endian values read from [Pos, End). A read that needs more than is left fails and
// consumes nothing, so a decoder stops at the end of its chunk whatever the chunk claims.
class FY3DFlicReader
{
public:
    FY3DFlicReader(const uint8_t* InPos, const uint8_t* InEnd) : Pos(InPos), End(InEnd) {}

    int64_t Left() const { return End - Pos; }

    // The next Count bytes, or null when fewer are left.
    const uint8_t* Take(int64_t Count)
    {
        if (Count > Left())
            return nullptr;
        const uint8_t* Bytes = Pos;
        Pos += Count;
        return Bytes;
    }
    bool Byte(uint8_t& Value)
    {
        if (Pos == End)
            return false;
        Value = *Pos++;
        return true;
    }
    bool SignedByte(int8_t& Value)
    {
        uint8_t Raw = 0;
        if (!Byte(Raw))
            return false;
        Value = static_cast<int8_t>(Raw);
        return true;
    }
    bool Word(uint16_t& Value)
    {
        const uint8_t* Bytes = Take(2);
        if (!Bytes)
            return false;
        Value = static_cast<uint16_t>(Bytes[0] | Bytes[1] << 8);
        return true;
    }
    // The 32-bit value at the read position, not consumed; 0 when fewer than 4 bytes are left.
    uint32_t PeekDword() const
    {
        if (Left() < 4)
            return 0;
        return static_cast<uint32_t>(Pos[0]) | static_cast<uint32_t>(Pos[1]) << 8
            | static_cast<uint32_t>(Pos[2]) << 16 | static_cast<uint32_t>(Pos[3]) << 24;
    }
    // A reader over the next Size bytes, which this one moves past; Size must not exceed Left().
    FY3DFlicReader Split(uint32_t Size)
    {
        const FY3DFlicReader Part(Pos, Pos + Size);
        Pos += Size;
        return Part;
    }

private:
    const uint8_t* Pos;
    const uint8_t* End;
};

// The frame buffer being decoded into. Line positions only ever come from the data, so they are
// 64-bit and may lie anywhere; writes outside the picture are dropped. A canvas without pixels
// has no lines.
struct FY3DFlicCanvas
{
    uint8_t* Pixels = nullptr;
    int32_t Pitch = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    // How many of Count pixels from (X, Y) on lie inside the picture; X is never negative.
    int32_t Visible(int64_t Y, int32_t X, int32_t Count) const
    {
        if (Y < 0 || Y >= Height || X >= Width)
            return 0;
        return std::min(Count, Width - X);
    }
    uint8_t* At(int64_t Y, int32_t X) const { return Pixels + Y * Pitch + X; }

    void Copy(int64_t Y, int32_t X, const uint8_t* Source, int32_t Count) const
    {
        const int32_t Shown = Visible(Y, X, Count);
        if (Shown > 0)
            std::memcpy(At(Y, X), Source, Shown);
    }
    void Fill(int64_t Y, int32_t X, uint8_t Value, int32_t Count) const
    {
        const int32_t Shown = Visible(Y, X, Count);
        if (Shown > 0)
            std::memset(At(Y, X), Value, Shown);
    }
    // Pairs times the two pixels of Pair, a word at a time.
    void FillPairs(int64_t Y, int32_t X, const uint8_t* Pair, int32_t Pairs) const
    {
        const int32_t Shown = Visible(Y, X, 2 * Pairs);
        if (Shown <= 0)
            return;
        uint8_t* Line = At(Y, X);
        uint16_t Word = 0;
        std::memcpy(&Word, Pair, 2);
        for (int32_t i = 0; i + 1 < Shown; i += 2)
            std::memcpy(Line + i, &Word, 2);
        if (Shown & 1)
            Line[Shown - 1] = Pair[0];
    }
};
