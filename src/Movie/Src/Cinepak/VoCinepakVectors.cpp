// Vector chunks: the strip in 4 x 4 blocks, rows from top to bottom, blocks from left to
// right. A block is V1 (one byte: a V1 entry doubled to 4 x 4) or V4 (four bytes: V4 entries
// for its four 2 x 2 quarters). Id bit 0x0200 makes every block V1; otherwise flag bits in
// 32-bit words, most significant first, choose: one bit per block in a key chunk (1: V4),
// and in an inter chunk (bit 0x0100) a first bit that keeps the block (0) or codes it, then a
// second bit (1: V4). Running out of data ends the chunk.
#include "VoCinepak.h"

namespace
{
constexpr uint16_t ALL_V1 = 0x0200;
constexpr uint16_t INTER = 0x0100;

// The chunk's bytes: flag bits taken word by word, and the block codes between them.
class FVectorReader
{
public:
    FVectorReader(const uint8_t* InData, int32_t InSize) : Data(InData), Size(InSize) {}

    // The next flag bit, or -1 when no word is left to take it from.
    int32_t NextFlag()
    {
        if (!Mask)
        {
            if (Size - Pos < 4)
                return -1;
            Flags = CinepakRead32(Data + Pos);
            Pos += 4;
            Mask = 0x80000000u;
        }
        const int32_t Bit = Flags & Mask ? 1 : 0;
        Mask >>= 1;
        return Bit;
    }

    // The next Count bytes, or null when fewer remain.
    const uint8_t* Take(int32_t Count)
    {
        if (Size - Pos < Count)
            return nullptr;
        const uint8_t* At = Data + Pos;
        Pos += Count;
        return At;
    }

private:
    const uint8_t* Data;
    int32_t Size;
    int32_t Pos = 0;
    uint32_t Flags = 0;
    uint32_t Mask = 0;
};

// How a block is coded: kept, V1 or V4; Ended when the data ran out.
enum class EBlockCode
{
    Kept,
    V1,
    V4,
    Ended,
};

EBlockCode NextBlockCode(FVectorReader& Reader, uint16_t Id)
{
    if (Id & ALL_V1)
        return EBlockCode::V1;
    const int32_t First = Reader.NextFlag();
    if (First < 0)
        return EBlockCode::Ended;
    if (!(Id & INTER))
        return First ? EBlockCode::V4 : EBlockCode::V1;
    if (!First)
        return EBlockCode::Kept;
    const int32_t Second = Reader.NextFlag();
    if (Second < 0)
        return EBlockCode::Ended;
    return Second ? EBlockCode::V4 : EBlockCode::V1;
}
}

void FCinepakDecoder::DecodeVectors(const FCinepakStripBooks& Books, const FCinepakArea& Area, uint16_t Id,
                                    const uint8_t* Data, int32_t Size)
{
    FVectorReader Reader(Data, Size);
    for (int32_t Y = Area.Top; Y < Area.Bottom; Y += 4)
    {
        for (int32_t X = Area.Left; X < Area.Right; X += 4)
        {
            const EBlockCode Code = NextBlockCode(Reader, Id);
            if (Code == EBlockCode::Ended)
                return;
            if (Code == EBlockCode::Kept)
                continue;
            const uint8_t* Bytes = Reader.Take(Code == EBlockCode::V1 ? 1 : 4);
            if (!Bytes)
                return;
            if (Code == EBlockCode::V1)
                DrawV1(X, Y, Books.V1[Bytes[0]]);
            else
                DrawV4(X, Y, {&Books.V4[Bytes[0]], &Books.V4[Bytes[1]], &Books.V4[Bytes[2]], &Books.V4[Bytes[3]]});
        }
    }
}

// Each pixel of the entry becomes a 2 x 2 quarter of the block.
void FCinepakDecoder::DrawV1(int32_t X, int32_t Y, const FCinepakEntry& Entry)
{
    const uint32_t* P = Entry.Pixels;
    if (X + 4 <= Width && Y + 4 <= Height)
    {
        uint32_t* Row = &Pixels[size_t(Y) * Width + X];
        const uint32_t Top[4] = {P[0], P[0], P[1], P[1]};
        const uint32_t Bottom[4] = {P[2], P[2], P[3], P[3]};
        for (int32_t Line = 0; Line < 4; Line++, Row += Width)
        {
            const uint32_t* Source = Line < 2 ? Top : Bottom;
            Row[0] = Source[0];
            Row[1] = Source[1];
            Row[2] = Source[2];
            Row[3] = Source[3];
        }
        return;
    }
    for (int32_t DY = 0; DY < 4 && Y + DY < Height; DY++)
        for (int32_t DX = 0; DX < 4 && X + DX < Width; DX++)
            Pixels[size_t(Y + DY) * Width + X + DX] = P[DY / 2 * 2 + DX / 2];
}

// The four entries fill the block's quarters: top-left, top-right, bottom-left, bottom-right.
void FCinepakDecoder::DrawV4(int32_t X, int32_t Y, const FCinepakEntry* const (&Quarters)[4])
{
    if (X + 4 <= Width && Y + 4 <= Height)
    {
        uint32_t* Row = &Pixels[size_t(Y) * Width + X];
        for (int32_t Line = 0; Line < 4; Line++, Row += Width)
        {
            const uint32_t* Left = Quarters[Line / 2 * 2]->Pixels + Line % 2 * 2;
            const uint32_t* Right = Quarters[Line / 2 * 2 + 1]->Pixels + Line % 2 * 2;
            Row[0] = Left[0];
            Row[1] = Left[1];
            Row[2] = Right[0];
            Row[3] = Right[1];
        }
        return;
    }
    for (int32_t DY = 0; DY < 4 && Y + DY < Height; DY++)
        for (int32_t DX = 0; DX < 4 && X + DX < Width; DX++)
            Pixels[size_t(Y + DY) * Width + X + DX] = Quarters[DY / 2 * 2 + DX / 2]->Pixels[DY % 2 * 2 + DX % 2];
}
