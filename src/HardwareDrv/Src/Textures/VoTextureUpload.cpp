// Texels into a texture record: palettised textures through the palette, 32-bit ones copied
// (7-bit light data doubled unless the record keeps it at half scale), BC1 block rows copied.
// Every mip of the record is written from the matching source mip, so mip-mapped textures keep
// their colour with distance.
#include <algorithm>
#include <cstring>

#include "Batch/VoPolyFlags.h"
#include "VoHardwareRenderDevice.h"
#include "VoTexture.h"

namespace
{
constexpr int32_t BC1_BLOCK_BYTES = 8;
constexpr int32_t BC1_BLOCK_SIDE = 4;

int32_t BlocksOf(int32_t Texels)
{
    return (Texels + BC1_BLOCK_SIDE - 1) / BC1_BLOCK_SIDE;
}

void FillPalette(uint32_t* Scratch, const FColor* Palette, bool Masked)
{
    for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
    {
        const FColor& C = Palette[i];
        Scratch[i] = uint32_t(C.B) | uint32_t(C.G) << 8 | uint32_t(C.R) << 16 | uint32_t(C.A) << 24;
    }
    if (Masked)
        Scratch[0] = 0;
}

// Each source block row, ceil(source width / 4) x 8 bytes, at the start of a destination row;
// never past the source's bytes.
void CopyBlocks(uint8_t* Dest, int32_t Pitch, int32_t BytesPerRow, int32_t Rows, const FTextureMip& Source)
{
    const int64_t SourceRowBytes = int64_t(BlocksOf(Source.USize)) * BC1_BLOCK_BYTES;
    const int64_t Available = Source.DataPtr ? Source.TexelBytes(TEXF_DXT) : 0;
    for (int32_t Row = 0; Row < Rows; Row++)
    {
        uint8_t* Line = Dest + int64_t(Row) * Pitch;
        const int64_t From = int64_t(Row) * SourceRowBytes;
        const int64_t Count = std::clamp<int64_t>(std::min<int64_t>(SourceRowBytes, Available - From), 0, BytesPerRow);
        if (Count > 0)
            std::memcpy(Line, Source.DataPtr + From, size_t(Count));
        std::memset(Line + Count, 0, size_t(BytesPerRow - Count));
    }
}

// A smaller source repeats over the padded size; the column wraps without a division, which
// would cost more than the rest of the expansion.
void ExpandPalettised(uint8_t* Dest, int32_t Pitch, int32_t Width, int32_t Height, const FTextureMip& Source,
                      const uint32_t* Scratch)
{
    for (int32_t y = 0; y < Height; y++)
    {
        uint32_t* Line = reinterpret_cast<uint32_t*>(Dest + int64_t(y) * Pitch);
        const uint8_t* SourceLine = Source.DataPtr + int64_t(y % Source.VSize) * Source.USize;
        if (Source.USize >= Width)
        {
            for (int32_t x = 0; x < Width; x++)
                Line[x] = Scratch[SourceLine[x]];
            continue;
        }
        for (int32_t x = 0, SourceX = 0; x < Width; x++)
        {
            Line[x] = Scratch[SourceLine[SourceX]];
            if (++SourceX == Source.USize)
                SourceX = 0;
        }
    }
}

// 7-bit light data is doubled (each channel below 128) unless the record keeps it at half scale.
void CopyColor(uint8_t* Dest, int32_t Pitch, int32_t Width, int32_t Height, const FTextureMip& Source, bool Double)
{
    const int32_t Rows = std::min(Height, Source.VSize);
    const int32_t Columns = std::min(Width, Source.USize);
    for (int32_t y = 0; y < Rows; y++)
    {
        uint32_t* Line = reinterpret_cast<uint32_t*>(Dest + int64_t(y) * Pitch);
        const uint8_t* SourceLine = Source.DataPtr + int64_t(y) * Source.USize * 4;
        std::memcpy(Line, SourceLine, size_t(Columns) * 4);
        if (Double)
        {
            for (int32_t x = 0; x < Columns; x++)
                Line[x] <<= 1;
        }
    }
}
}

void UHardwareRenderDevice::UploadTexture(FHardwareTexture* Texture, FTextureInfo& Info, uint32_t PolyFlags)
{
    Info.ComputeMaxColor();
    const uint8_t White[4] = {255, 255, 255, 1};
    std::memcpy(Texture->Color, White, sizeof(White));
    Texture->HalfScale = UnclampedLightMapsOn && !Texture->Compressed && Info.Format == TEXF_RGB7;
    if (Info.Format == TEXF_P8 && Info.Palette)
        FillPalette(PaletteScratch, Info.Palette, PolyFlags & PolyFlag::Masked);
    BackendBeginTextureUpdate(Texture);
    for (int32_t m = 0; m < Texture->MipCount; m++)
    {
        const int32_t SourceIndex = Texture->FirstSourceMip + m;
        const FTextureMip* Source =
            SourceIndex < std::min(Info.NumMips, MAX_TEXTURE_MIPS) ? Info.Mips[SourceIndex] : nullptr;
        const int32_t Width = std::max(1, Texture->Width >> m);
        const int32_t Height = std::max(1, Texture->Height >> m);
        const bool HasTexels = Source && Source->DataPtr && Source->USize > 0 && Source->VSize > 0;
        int32_t Pitch = 0;
        if (Texture->Compressed)
        {
            const int32_t BytesPerRow = BlocksOf(Width) * BC1_BLOCK_BYTES;
            const int32_t Rows = BlocksOf(Height);
            uint8_t* Dest = BackendLockTextureMip(Texture, m, BytesPerRow, Rows, Pitch);
            static const FTextureMip NoTexels;
            CopyBlocks(Dest, Pitch, BytesPerRow, Rows, HasTexels ? *Source : NoTexels);
            continue;
        }
        uint8_t* Dest = BackendLockTextureMip(Texture, m, Width * 4, Height, Pitch);
        // A palettised source covers every texel (it repeats); anything else may leave some.
        if (HasTexels && Info.Format == TEXF_P8)
        {
            ExpandPalettised(Dest, Pitch, Width, Height, *Source, PaletteScratch);
            continue;
        }
        for (int32_t y = 0; y < Height; y++)
            std::memset(Dest + int64_t(y) * Pitch, 0, size_t(Width) * 4);
        if (HasTexels)
            CopyColor(Dest, Pitch, Width, Height, *Source, Info.Format == TEXF_RGB7 && !Texture->HalfScale);
    }
    BackendEndTextureUpdate(Texture);
    Info.Flags &= ~uint32_t(TF_Changed);
    if (Info.Texture)
        Info.Texture->TextureFlags &= ~TF_Changed;
}
