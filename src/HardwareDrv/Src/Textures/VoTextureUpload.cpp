// Texels into a texture record: palettised textures through the palette, 32-bit ones copied
// (7-bit light data doubled unless the record keeps it at half scale), BC1 block rows copied.
// Every mip of the record is written from the matching source mip, so mip-mapped textures keep
// their colour with distance.
#include <algorithm>
#include <array>
#include <cstring>

#include <immintrin.h>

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

// Four palette entries as one vector.
__m128i EntriesOf(const uint32_t* Scratch, const uint8_t* Index)
{
    const auto Entry = [&](int32_t i) { return _mm_cvtsi32_si128(static_cast<int32_t>(Scratch[Index[i]])); };
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(Entry(0), Entry(1)), _mm_unpacklo_epi32(Entry(2), Entry(3)));
}

// Width texels of one row through the palette, four to a store.
void ExpandRow(uint32_t* Line, const uint8_t* Index, int32_t Width, const uint32_t* Scratch)
{
    int32_t x = 0;
    for (; x + 4 <= Width; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Line + x), EntriesOf(Scratch, Index + x));
    for (; x < Width; x++)
        Line[x] = Scratch[Index[x]];
}

// The palette as the expansion reads it: the entries and, for a palettised texture where the
// processor looks bytes up in 128-byte tables (AVX-512 VBMI), each channel as a plane of 256 bytes.
struct FExpansionPalette
{
    FExpansionPalette(const uint32_t* InEntries, bool Palettised)
        : Entries(InEntries), bPlanes(Palettised && HasByteTables())
    {
        for (int32_t i = 0; bPlanes && i < NUM_PAL_COLORS; i++)
            for (int32_t Channel = 0; Channel < 4; Channel++)
                Planes[Channel][i] = uint8_t(Entries[i] >> (8 * Channel));
    }

    static bool HasByteTables()
    {
        static const bool Has = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
        return Has;
    }

    const uint32_t* Entries;
    bool bPlanes;
    alignas(64) uint8_t Planes[4][NUM_PAL_COLORS];
};

// Where position p of a 64-texel block's channel vectors takes texel Order[p], the byte and
// word interleaves within 128-bit lanes leave the texels in sequence.
constexpr std::array<uint8_t, 64> INTERLEAVED_ORDER = [] {
    std::array<uint8_t, 64> Order{};
    for (int32_t p = 0; p < 64; p++)
        Order[size_t(p)] = uint8_t(16 * (p % 16 / 4) + 4 * (p / 16) + p % 4);
    return Order;
}();

// Rows at least as wide as Width in the source: blocks of 64 texels looked up channel by
// channel in the planes (each plane two 128-byte tables, bit 7 of the index choosing), then
// interleaved into texels; the rest of a row as ExpandRow does it.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void ExpandByPlanes(uint8_t* Dest, int32_t Pitch,
                                                                          int32_t Width, int32_t Height,
                                                                          const FTextureMip& Source,
                                                                          const FExpansionPalette& Palette)
{
    constexpr int32_t BLOCK = 64;
    __m512i Tables[4][4];
    for (int32_t Channel = 0; Channel < 4; Channel++)
        for (int32_t Part = 0; Part < 4; Part++)
            Tables[Channel][Part] = _mm512_load_si512(Palette.Planes[Channel] + BLOCK * Part);
    const __m512i Order = _mm512_loadu_si512(INTERLEAVED_ORDER.data());
    for (int32_t y = 0; y < Height; y++)
    {
        uint32_t* Line = reinterpret_cast<uint32_t*>(Dest + int64_t(y) * Pitch);
        const uint8_t* SourceLine = Source.DataPtr + int64_t(y % Source.VSize) * Source.USize;
        int32_t x = 0;
        for (; x + BLOCK <= Width; x += BLOCK)
        {
            // The zero-masked form, all lanes on: the plain one passes GCC an undefined vector it
            // then warns of as uninitialised.
            const __m512i Index = _mm512_maskz_permutexvar_epi8(~__mmask64(0), Order, _mm512_loadu_si512(SourceLine + x));
            const __mmask64 Upper = _mm512_movepi8_mask(Index);
            __m512i Bytes[4];
            for (int32_t Channel = 0; Channel < 4; Channel++)
                Bytes[Channel] = _mm512_mask_blend_epi8(
                    Upper, _mm512_permutex2var_epi8(Tables[Channel][0], Index, Tables[Channel][1]),
                    _mm512_permutex2var_epi8(Tables[Channel][2], Index, Tables[Channel][3]));
            const __m512i LowPairs[2] = {_mm512_unpacklo_epi8(Bytes[0], Bytes[1]),
                                         _mm512_unpackhi_epi8(Bytes[0], Bytes[1])};
            const __m512i HighPairs[2] = {_mm512_unpacklo_epi8(Bytes[2], Bytes[3]),
                                          _mm512_unpackhi_epi8(Bytes[2], Bytes[3])};
            for (int32_t Half = 0; Half < 2; Half++)
            {
                _mm512_storeu_si512(Line + x + 32 * Half, _mm512_unpacklo_epi16(LowPairs[Half], HighPairs[Half]));
                _mm512_storeu_si512(Line + x + 32 * Half + 16,
                                    _mm512_unpackhi_epi16(LowPairs[Half], HighPairs[Half]));
            }
        }
        ExpandRow(Line + x, SourceLine + x, Width - x, Palette.Entries);
    }
}

// A smaller source repeats over the padded size; the column wraps without a division, which
// would cost more than the rest of the expansion.
void ExpandPalettised(uint8_t* Dest, int32_t Pitch, int32_t Width, int32_t Height, const FTextureMip& Source,
                      const FExpansionPalette& Palette)
{
    if (Source.USize >= Width && Palette.bPlanes)
    {
        ExpandByPlanes(Dest, Pitch, Width, Height, Source, Palette);
        return;
    }
    for (int32_t y = 0; y < Height; y++)
    {
        uint32_t* Line = reinterpret_cast<uint32_t*>(Dest + int64_t(y) * Pitch);
        const uint8_t* SourceLine = Source.DataPtr + int64_t(y % Source.VSize) * Source.USize;
        if (Source.USize >= Width)
        {
            ExpandRow(Line, SourceLine, Width, Palette.Entries);
            continue;
        }
        for (int32_t x = 0, SourceX = 0; x < Width; x++)
        {
            Line[x] = Palette.Entries[SourceLine[SourceX]];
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
    const bool Palettised = Info.Format == TEXF_P8 && Info.Palette;
    if (Palettised)
        FillPalette(PaletteScratch, Info.Palette, PolyFlags & PolyFlag::Masked);
    const FExpansionPalette Palette(PaletteScratch, Palettised);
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
            ExpandPalettised(Dest, Pitch, Width, Height, *Source, Palette);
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
