// The FLIC player: its blocks, its buffers and the walk from one frame chunk to the next.
#include "Y3DFlic.h"

#include "Flic/Y3DFlicBlocks.h"
#include "Flic/Y3DFlicData.h"

Y3DFLIC::~Y3DFLIC()
{
    FreeData();
    FreeOwnBuffer();
    FreeOwnPalette();
}

void Y3DFLIC::FreeData()
{
    Y3DFlicFree(FlicData);
    FlicData = nullptr;
    ReadPos = nullptr;
    DataSize = 0;
}

void Y3DFLIC::FreeOwnBuffer()
{
    if (BufferMode == Y3DFLIC_OwnBuffer)
        Y3DFlicFree(FrameBuffer);
    FrameBuffer = nullptr;
}

void Y3DFLIC::FreeOwnPalette()
{
    if (PaletteMode == Y3DFLIC_OwnBuffer)
        Y3DFlicFree(Palette);
    Palette = nullptr;
}

void Y3DFLIC::Reset()
{
    FreeData();
    FreeOwnBuffer();
    FreeOwnPalette();
    FrameCount = 0;
    Width = 0;
    Height = 0;
    HeaderExtra = 1;
    FrameIndex = 0;
    BufferMode = Y3DFLIC_OwnBuffer;
    Pitch = 0;
    PaletteMode = Y3DFLIC_OwnBuffer;
}

void Y3DFLIC::Rewind()
{
    FrameIndex = 0;
    ReadPos = FlicData;
}

// Own blocks are cleared: a first frame that is not a full picture, or a damaged one, must not
// show (or save) whatever the allocator's memory held.
void Y3DFLIC::SetBuffers(uint32_t InBufferMode, uint8_t* Buffer, int32_t InPitch, uint32_t InPaletteMode,
    uint8_t* InPalette)
{
    Rewind();
    FreeOwnBuffer();
    BufferMode = InBufferMode;
    Pitch = InBufferMode == Y3DFLIC_OwnBuffer ? Width : InPitch;
    if (BufferMode == Y3DFLIC_OwnBuffer)
        FrameBuffer = Y3DFlicAllocateCleared(static_cast<uint32_t>(Height) * Width);
    else if (BufferMode == Y3DFLIC_CallerBuffer)
        FrameBuffer = Buffer;
    FreeOwnPalette();
    PaletteMode = InPaletteMode;
    if (PaletteMode == Y3DFLIC_OwnBuffer)
        Palette = Y3DFlicAllocateCleared(OwnPaletteBytes);
    else if (PaletteMode == Y3DFLIC_CallerBuffer)
        Palette = InPalette;
}

FY3DFlicCanvas Y3DFLIC::Canvas() const
{
    if (!FrameBuffer)
        return {};
    return {FrameBuffer, Pitch, Width, Height};
}

namespace
{
// The size of the chunk at Offset when it has its whole header and ends within the data; 0
// otherwise.
uint32_t BoundedChunkSize(const uint8_t* Data, uint32_t DataSize, uint32_t Offset)
{
    const uint32_t Left = Offset <= DataSize ? DataSize - Offset : 0;
    const uint32_t Size = FY3DFlicReader(Data + Offset, Data + Offset + Left).PeekDword();
    return Left >= FLIC_FrameHeaderBytes && Size >= FLIC_FrameHeaderBytes && Size <= Left ? Size : 0;
}
}

// A subchunk shorter than its header or running past its chunk ends the frame: its size cannot
// be trusted to find the next one.
void Y3DFLIC::DecodeSubchunks(FY3DFlicReader& Chunk, uint16_t Count)
{
    const FY3DFlicCanvas Target = Canvas();
    for (int32_t i = 0; i < Count; i++)
    {
        const uint32_t Size = Chunk.PeekDword();
        if (Size < FLIC_SubchunkHeaderBytes || Size > Chunk.Left())
            return;
        FY3DFlicReader Subchunk = Chunk.Split(Size);
        uint16_t Type = 0;
        Subchunk.Take(4);
        Subchunk.Word(Type);
        switch (Type)
        {
        case FLIC_Color256: DecodeColor256(Subchunk); break;
        case FLIC_DeltaFlc: DecodeDeltaFlc(Subchunk, Target); break;
        case FLIC_DeltaFli: DecodeDeltaFli(Subchunk, Target); break;
        case FLIC_Brun: DecodeBrun(Subchunk, Target); break;
        case FLIC_Copy: DecodeCopy(Subchunk, Target); break;
        default: break; // other subchunks (mono palettes, black frames, stamps) are not drawn
        }
    }
}

// A chunk that is not a frame chunk is counted and skipped. A chunk that is shorter than a
// frame header or runs past the data rewinds: its size cannot be trusted to find the next
// chunk, and the first frame is a full picture again.
uint32_t Y3DFLIC::DecodeFrame()
{
    if (!FlicData || DataSize == 0)
        return 0;
    FrameIndex++;
    const uint32_t Size = BoundedChunkSize(FlicData, DataSize, static_cast<uint32_t>(ReadPos - FlicData));
    if (Size == 0)
    {
        Rewind();
        return 0;
    }
    FY3DFlicReader Chunk(ReadPos, ReadPos + Size);
    uint16_t Type = 0;
    uint16_t Subchunks = 0;
    Chunk.Take(4);
    Chunk.Word(Type);
    Chunk.Word(Subchunks);
    Chunk.Take(8);
    if (Type == FLIC_FrameChunk)
        DecodeSubchunks(Chunk, Subchunks);
    ReadPos += Size;
    if (FrameIndex > FrameCount)
    {
        // The loop frame has turned the picture into the first frame: play on from the second.
        const uint32_t FirstSize = BoundedChunkSize(FlicData, DataSize, 0);
        if (FirstSize == 0)
            Rewind();
        else
        {
            ReadPos = FlicData + FirstSize;
            FrameIndex = 1;
        }
    }
    return Size;
}
