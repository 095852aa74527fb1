// The subchunks of a FLIC frame: palette, the two deltas, the run-length and the uncompressed
// picture. Each reads only its own subchunk and stops where its data ends; pixel positions come
// from the data and the canvas drops what falls outside the picture.
#include "Flic/Y3DFlicData.h"
#include "Y3DFlic.h"

namespace
{
// Count units of the data copied to (X, Y), X moving past them; units are one pixel (byte
// delta, run-length) or two (word delta). False when the data ends first.
bool CopyRun(FY3DFlicReader& Data, const FY3DFlicCanvas& Canvas, int64_t Y, int32_t& X, int32_t Count,
    int32_t Unit)
{
    const uint8_t* Source = Data.Take(Count * Unit);
    if (!Source)
        return false;
    Canvas.Copy(Y, X, Source, Count * Unit);
    X += Count * Unit;
    return true;
}

// The next unit of the data repeated Count times; it is read even when Count is 0.
bool RepeatRun(FY3DFlicReader& Data, const FY3DFlicCanvas& Canvas, int64_t Y, int32_t& X, int32_t Count,
    int32_t Unit)
{
    const uint8_t* Repeated = Data.Take(Unit);
    if (!Repeated)
        return false;
    if (Unit == 1)
        Canvas.Fill(Y, X, Repeated[0], Count);
    else
        Canvas.FillPairs(Y, X, Repeated, Count);
    X += Count * Unit;
    return true;
}

// Packets of (pixels to skip, run) along line Y, as both deltas code them.
bool DecodeDeltaLine(FY3DFlicReader& Data, const FY3DFlicCanvas& Canvas, int64_t Y, int32_t Packets, int32_t Unit)
{
    int32_t X = 0;
    for (int32_t i = 0; i < Packets; i++)
    {
        uint8_t Skip = 0;
        int8_t Size = 0;
        if (!Data.Byte(Skip) || !Data.SignedByte(Size))
            return false;
        X += Skip;
        // A positive size copies, a negative one repeats, and 0 reads nothing.
        if (Size > 0 && !CopyRun(Data, Canvas, Y, X, Size, Unit))
            return false;
        if (Size < 0 && !RepeatRun(Data, Canvas, Y, X, -Size, Unit))
            return false;
    }
    return true;
}
}

// Packets of (entries to skip, entries to set, colours); a count of 0 sets 256 entries. Entries
// past the last are read and dropped.
void Y3DFLIC::DecodeColor256(FY3DFlicReader& Data)
{
    const int32_t EntryBytes = PaletteMode == Y3DFLIC_OwnBuffer ? 3 : PaletteMode == Y3DFLIC_CallerBuffer ? 4 : 0;
    uint16_t Packets = 0;
    if (!Palette || EntryBytes == 0 || !Data.Word(Packets))
        return;
    int32_t Entry = 0;
    for (int32_t i = 0; i < Packets; i++)
    {
        uint8_t Skip = 0;
        uint8_t Count = 0;
        if (!Data.Byte(Skip) || !Data.Byte(Count))
            return;
        const int32_t Entries = Count ? Count : PaletteEntries;
        const uint8_t* Colours = Data.Take(3 * Entries);
        if (!Colours)
            return;
        Entry += Skip;
        for (int32_t j = 0; j < Entries && Entry + j < PaletteEntries; j++)
        {
            uint8_t* Target = Palette + (Entry + j) * EntryBytes;
            std::memcpy(Target, Colours + 3 * j, 3);
            if (EntryBytes == 4)
                Target[3] = 255;
        }
        Entry += Entries;
    }
}

// A count of lines that carry packets; before each line's packet count, words with both top
// bits set skip lines (by their negated value) and a word with the top bit alone gives the line's
// last pixel, stored after the packets. Packets repeat or copy words of two pixels.
void Y3DFLIC::DecodeDeltaFlc(FY3DFlicReader& Data, const FY3DFlicCanvas& Canvas)
{
    uint16_t Lines = 0;
    if (!Data.Word(Lines))
        return;
    int64_t Y = 0;
    for (int32_t i = 0; i < Lines && Y < Canvas.Height; i++, Y++)
    {
        uint16_t Word = 0;
        if (!Data.Word(Word))
            return;
        while ((Word & 0xC000) == 0xC000)
        {
            Y += 0x10000 - Word;
            if (!Data.Word(Word))
                return;
        }
        const bool HasLastPixel = (Word & 0x8000) != 0;
        const uint8_t LastPixel = static_cast<uint8_t>(Word);
        if (HasLastPixel && !Data.Word(Word))
            return;
        if (!DecodeDeltaLine(Data, Canvas, Y, Word, 2))
            return;
        if (HasLastPixel)
            Canvas.Fill(Y, Canvas.Width - 1, LastPixel, 1);
    }
}

// Groups of (lines to skip, lines to change, lines) while at least two bytes are left: a further
// group goes on from the line after the previous group's last. Each line holds a packet count
// and packets that repeat or copy single pixels.
void Y3DFLIC::DecodeDeltaFli(FY3DFlicReader& Data, const FY3DFlicCanvas& Canvas)
{
    int64_t Y = 0;
    while (Data.Left() >= 2)
    {
        uint16_t Skip = 0;
        uint16_t Lines = 0;
        if (!Data.Word(Skip) || !Data.Word(Lines))
            return;
        Y += static_cast<int16_t>(Skip);
        for (int32_t i = 0; i < Lines; i++, Y++)
        {
            uint8_t Packets = 0;
            if (!Data.Byte(Packets) || !DecodeDeltaLine(Data, Canvas, Y, Packets, 1))
                return;
        }
    }
}

// `Height` lines, each a packet count and packets: a negative size copies -size pixels, any
// other repeats the next pixel size times (0 times for size 0, which still takes its byte).
void Y3DFLIC::DecodeBrun(FY3DFlicReader& Data, const FY3DFlicCanvas& Canvas)
{
    for (int32_t Y = 0; Y < Canvas.Height; Y++)
    {
        uint8_t Packets = 0;
        if (!Data.Byte(Packets))
            return;
        int32_t X = 0;
        for (int32_t i = 0; i < Packets; i++)
        {
            int8_t Size = 0;
            if (!Data.SignedByte(Size))
                return;
            const bool Complete = Size < 0 ? CopyRun(Data, Canvas, Y, X, -Size, 1) : RepeatRun(Data, Canvas, Y, X, Size, 1);
            if (!Complete)
                return;
        }
    }
}

// `Height` lines of `Width` pixels in order; a short subchunk fills what it holds.
void Y3DFLIC::DecodeCopy(FY3DFlicReader& Data, const FY3DFlicCanvas& Canvas)
{
    for (int32_t Y = 0; Y < Canvas.Height && Data.Left() > 0; Y++)
    {
        const int32_t Count = static_cast<int32_t>(std::min<int64_t>(Canvas.Width, Data.Left()));
        Canvas.Copy(Y, 0, Data.Take(Count), Count);
    }
}
