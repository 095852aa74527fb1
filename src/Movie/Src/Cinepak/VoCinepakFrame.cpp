// Frames and strips. A frame is a 10-byte header (flags, 24-bit length, width, height, strip
// count) and its strips; a strip is a 12-byte header (id, size, top, left, bottom, right) and
// its chunks, each a 16-bit id and a 16-bit size that counts its own 4-byte header.
#include <algorithm>

#include "VoCinepak.h"

namespace
{
constexpr int32_t FRAME_HEADER = 10;
constexpr int32_t STRIP_HEADER = 12;
constexpr int32_t CHUNK_HEADER = 4;
constexpr uint8_t FRAME_KEEPS_CODEBOOKS = 1; // strips do not start from the previous strip's codebooks

bool IsCodebookChunk(uint16_t Id)
{
    return Id >= 0x2000 && Id <= 0x2FFF;
}

bool IsVectorChunk(uint16_t Id)
{
    return Id >= 0x3000 && Id <= 0x3FFF;
}
}

FCinepakDecoder::FCinepakDecoder(int32_t InWidth, int32_t InHeight)
    : Width(InWidth), Height(InHeight), Pixels(size_t(InWidth) * size_t(InHeight), 0xFF000000u)
{
}

void FCinepakDecoder::DecodeFrame(const uint8_t* Data, int32_t Size)
{
    if (Size < FRAME_HEADER)
        return;
    const uint8_t Flags = Data[0];
    const int32_t Length = int32_t(Data[1]) << 16 | int32_t(Data[2]) << 8 | Data[3];
    Size = std::min(Size, Length);
    const int32_t Strips = std::min<int32_t>(CinepakRead16(Data + 8), CINEPAK_MAX_STRIPS);
    // A strip's codebooks are made, zero, when a frame first has that many strips: most movies
    // have one or two, and all 32 pairs are 256 KB to clear before the first frame.
    if (Codebooks.size() < size_t(Strips))
        Codebooks.resize(size_t(Strips));
    int32_t Pos = FRAME_HEADER;
    int32_t PreviousBottom = 0;
    for (int32_t Strip = 0; Strip < Strips; Strip++)
    {
        const int32_t Left = Size - Pos;
        if (Left < STRIP_HEADER)
            return;
        const uint8_t* Header = Data + Pos;
        const int32_t StripSize = CinepakRead16(Header + 2);
        if (StripSize < STRIP_HEADER || StripSize > Left)
            return;
        FCinepakArea Area{CinepakRead16(Header + 4), CinepakRead16(Header + 6), CinepakRead16(Header + 8),
                          CinepakRead16(Header + 10)};
        // A strip whose top is 0 lies below the previous one, its bottom field its height.
        if (Area.Top == 0)
        {
            Area.Top = PreviousBottom;
            Area.Bottom += PreviousBottom;
        }
        PreviousBottom = Area.Bottom;
        if (Strip > 0 && !(Flags & FRAME_KEEPS_CODEBOOKS))
            Codebooks[Strip] = Codebooks[Strip - 1];
        DecodeStrip(Codebooks[Strip], Area, Header + STRIP_HEADER, StripSize - STRIP_HEADER);
        Pos += StripSize;
    }
}

void FCinepakDecoder::DecodeStrip(FCinepakStripBooks& Books, const FCinepakArea& Area, const uint8_t* Data,
                                  int32_t Size)
{
    int32_t Pos = 0;
    while (Size - Pos >= CHUNK_HEADER)
    {
        const uint16_t Id = CinepakRead16(Data + Pos);
        const int32_t ChunkSize = CinepakRead16(Data + Pos + 2);
        if (ChunkSize < CHUNK_HEADER || ChunkSize > Size - Pos)
            return;
        const uint8_t* Body = Data + Pos + CHUNK_HEADER;
        if (IsCodebookChunk(Id))
            DecodeCinepakCodebook(Books, Id, Body, ChunkSize - CHUNK_HEADER);
        else if (IsVectorChunk(Id))
            DecodeVectors(Books, Area, Id, Body, ChunkSize - CHUNK_HEADER);
        Pos += ChunkSize;
    }
}
