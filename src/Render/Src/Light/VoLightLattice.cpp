// The two ways a light's lattice enters a light map: added through its colour palette (with the
// flicker of effects 1 to 3 and a dither of odd points), or multiplied into it (effect 20).
// Without the device's unclamped option a map's bytes run 0..127 and add as signed bytes.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <immintrin.h>

#include "Light/VoLight.h"
#include "State/VoRandoms.h"
#include "State/VoRenderStats.h"
#include "VoTexture.h"

namespace
{
// The flicker of effects 1, 2 and 3: how far a point may dim, and from which table.
struct FFlicker
{
    float Depth;
    const float* Table;
};

const FFlicker* FlickerOf(uint8_t Effect)
{
    static const FFlicker Flickers[3] = {{0.05f, GRandomBases}, {0.2f, GRandomBases}, {0.4f, GRandomValues}};
    return Effect >= 1 && Effect <= 3 ? &Flickers[Effect - 1] : nullptr;
}

uint8_t AddClamped(uint8_t Texel, uint8_t Color)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int8_t>(Texel) + static_cast<int8_t>(Color), -128, 127));
}

uint8_t AddUnclamped(uint8_t Texel, uint8_t Color)
{
    return static_cast<uint8_t>(std::min(255, Texel + Color));
}

// One byte of a texel times a palette byte, as 16-bit products: P x 257 and X x 257 scaled back
// by 2^22, so that a palette byte of 64 keeps the texel.
uint8_t ModulateByte(uint8_t Palette, uint8_t Texel, int32_t Unclamped)
{
    const int32_t P = static_cast<int16_t>(static_cast<uint16_t>(Palette * 257));
    if (!Unclamped)
    {
        const int32_t X = static_cast<int16_t>(static_cast<uint16_t>(Texel * 257));
        const int64_t Product = static_cast<int64_t>(P) * X;
        return Product < 0 || Product >= (int64_t{1} << 30) ? 255 : static_cast<uint8_t>(Product >> 22);
    }
    const int32_t Product = P * static_cast<int32_t>(Texel * 257);
    const int32_t High = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(Product) >> 16));
    return static_cast<uint8_t>(std::clamp(High >> 6, 0, 255));
}

// One point of a row added through the palette, Dithered to the next entry.
template <bool Unclamped> FColor AddPoint(uint8_t Index, bool Dithered, const FColor* Palette, const FColor& In)
{
    const auto Add = Unclamped ? AddUnclamped : AddClamped;
    const FColor& Color = Palette[Dithered ? std::min(255, Index + 1) : Index];
    return FColor(Add(In.R, Color.R), Add(In.G, Color.G), Add(In.B, Color.B), Add(In.A, Color.A));
}

// The palette entries of four points as one vector.
__m128i PaletteOf(const FColor* Palette, const uint8_t* Index)
{
    const auto Entry = [&](int32_t i) { return _mm_cvtsi32_si128(std::bit_cast<int32_t>(Palette[Index[i]])); };
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(Entry(0), Entry(1)), _mm_unpacklo_epi32(Entry(2), Entry(3)));
}

// The palette's four channels as planes of 256 bytes, for processors that look bytes up in
// 128-byte tables (AVX-512 VBMI): there a block of 64 points takes a few instructions a channel.
struct FPalettePlanes
{
    static bool Available()
    {
        static const bool Has = __builtin_cpu_supports("avx512vbmi");
        return Has && GLightVectors == ELightVectors::Avx512;
    }

    // Sixteen entries at a time, their bytes regrouped channel by channel, so that each
    // channel's sixteen bytes are one 128-bit lane. The zeroing forms of the intrinsics: GCC 12
    // reports the plain ones' undefined start values as uninitialised.
    __attribute__((target("avx512f,avx512bw,avx512vbmi"))) void Fill(const FColor* Palette)
    {
        const __m512i Order = _mm512_loadu_si512(BY_CHANNEL.data());
        for (int32_t k = 0; k < 16; k++)
        {
            const __m512i Grouped = _mm512_maskz_permutexvar_epi8(~__mmask64(0), Order, _mm512_loadu_si512(Palette + 16 * k));
            _mm_store_si128(reinterpret_cast<__m128i*>(Channel[0] + 16 * k), _mm512_maskz_extracti32x4_epi32(0xF, Grouped, 0));
            _mm_store_si128(reinterpret_cast<__m128i*>(Channel[1] + 16 * k), _mm512_maskz_extracti32x4_epi32(0xF, Grouped, 1));
            _mm_store_si128(reinterpret_cast<__m128i*>(Channel[2] + 16 * k), _mm512_maskz_extracti32x4_epi32(0xF, Grouped, 2));
            _mm_store_si128(reinterpret_cast<__m128i*>(Channel[3] + 16 * k), _mm512_maskz_extracti32x4_epi32(0xF, Grouped, 3));
        }
    }

    // Byte j of a regrouped block is byte j / 16 (the channel) of entry j % 16.
    static constexpr std::array<uint8_t, 64> BY_CHANNEL = [] {
        std::array<uint8_t, 64> Order{};
        for (int32_t j = 0; j < 64; j++)
            Order[size_t(j)] = uint8_t(j % 16 * 4 + j / 16);
        return Order;
    }();

    alignas(64) uint8_t Channel[4][256];
};

// Where position p of a 64-point block's channel vectors takes point Order[p], the byte and word
// interleaves within 128-bit lanes leave the texels in sequence.
constexpr std::array<uint8_t, 64> INTERLEAVED_ORDER = [] {
    std::array<uint8_t, 64> Order{};
    for (int32_t p = 0; p < 64; p++)
        Order[size_t(p)] = uint8_t(16 * (p % 16 / 4) + 4 * (p / 16) + p % 4);
    return Order;
}();

// Blocks of 64 points of a row whose first point is undithered, each channel looked up in its
// plane (two 128-byte tables, bit 7 of the index choosing); returns how many points it did.
template <bool Unclamped>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int32_t AddBlocks(const uint8_t* Row, int32_t n,
                                                                       const FPalettePlanes& Planes,
                                                                       const FColor* In, FColor* Out)
{
    constexpr int32_t BLOCK = 64;
    __m512i Tables[4][4];
    for (int32_t c = 0; c < 4; c++)
        for (int32_t Part = 0; Part < 4; Part++)
            Tables[c][Part] = _mm512_load_si512(Planes.Channel[c] + BLOCK * Part);
    const __m512i Order = _mm512_loadu_si512(INTERLEAVED_ORDER.data());
    const __m512i Dither = _mm512_set1_epi16(0x0100);
    int32_t i = 0;
    for (; i + BLOCK <= n; i += BLOCK)
    {
        // The zero-masked form, all lanes on: the plain one passes GCC an undefined vector it then
        // warns of as uninitialised (as in Fill).
        const __m512i Index =
            _mm512_maskz_permutexvar_epi8(~__mmask64(0), Order, _mm512_adds_epu8(_mm512_loadu_si512(Row + i), Dither));
        const __mmask64 Upper = _mm512_movepi8_mask(Index);
        __m512i Bytes[4];
        for (int32_t c = 0; c < 4; c++)
            Bytes[c] = _mm512_mask_blend_epi8(Upper, _mm512_permutex2var_epi8(Tables[c][0], Index, Tables[c][1]),
                                              _mm512_permutex2var_epi8(Tables[c][2], Index, Tables[c][3]));
        for (int32_t Half = 0; Half < 2; Half++)
        {
            const __m512i Low =
                Half ? _mm512_unpackhi_epi8(Bytes[0], Bytes[1]) : _mm512_unpacklo_epi8(Bytes[0], Bytes[1]);
            const __m512i High =
                Half ? _mm512_unpackhi_epi8(Bytes[2], Bytes[3]) : _mm512_unpacklo_epi8(Bytes[2], Bytes[3]);
            const __m512i Colors[2] = {_mm512_unpacklo_epi16(Low, High), _mm512_unpackhi_epi16(Low, High)};
            for (int32_t j = 0; j < 2; j++)
            {
                const int32_t At = i + 32 * Half + 16 * j;
                const __m512i Texels = _mm512_loadu_si512(In + At);
                _mm512_storeu_si512(Out + At, Unclamped ? _mm512_adds_epu8(Texels, Colors[j])
                                                        : _mm512_adds_epi8(Texels, Colors[j]));
            }
        }
    }
    return i;
}

// The points of a row whose first point is undithered, sixteen at a time with AVX-512: the
// indices widened to words and dithered (at most 255), their palette entries gathered, the
// texels added as saturating bytes; the last points under a mask, so that rows of lattices
// narrower than the planes pay for no point by point tail. Returns how many points it did.
// Zeroing forms, as in the planes' filling.
template <bool Unclamped>
__attribute__((target("avx512f,avx512bw,avx512vl"))) int32_t AddGathered(const uint8_t* Row, int32_t n,
                                                                        const FColor* Palette, const FColor* In,
                                                                        FColor* Out)
{
    constexpr int32_t LANES = 16;
    const __m512i Dither = _mm512_set1_epi64(int64_t{1} << 32);
    const __m512i Last = _mm512_set1_epi32(255);
    for (int32_t i = 0; i < n; i += LANES)
    {
        const __mmask16 Lanes = n - i >= LANES ? __mmask16(0xFFFF) : __mmask16((1u << (n - i)) - 1);
        const __m512i Index = _mm512_maskz_min_epi32(
            Lanes, _mm512_add_epi32(_mm512_maskz_cvtepu8_epi32(Lanes, _mm_maskz_loadu_epi8(Lanes, Row + i)), Dither),
            Last);
        const __m512i Colors = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), Lanes, Index, Palette, 4);
        const __m512i Texels = _mm512_maskz_loadu_epi32(Lanes, In + i);
        _mm512_mask_storeu_epi32(Out + i, Lanes,
                                 Unclamped ? _mm512_adds_epu8(Texels, Colors) : _mm512_adds_epi8(Texels, Colors));
    }
    return n;
}

// The whole blocks of eight points of a row whose first point is undithered, with AVX2: as the
// AVX-512 gathers, the row's last points left to the caller. Returns how many points it did.
template <bool Unclamped>
__attribute__((target("avx2"))) int32_t AddGatheredAvx2(const uint8_t* Row, int32_t n, const FColor* Palette,
                                                       const FColor* In, FColor* Out)
{
    constexpr int32_t LANES = 8;
    const __m256i Dither = _mm256_set1_epi64x(int64_t{1} << 32);
    const __m256i Last = _mm256_set1_epi32(255);
    int32_t i = 0;
    for (; i + LANES <= n; i += LANES)
    {
        const __m256i Index = _mm256_min_epi32(
            _mm256_add_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Row + i))), Dither),
            Last);
        const __m256i Colors = _mm256_i32gather_epi32(reinterpret_cast<const int*>(Palette), Index, 4);
        const __m256i Texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(In + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + i),
                            Unclamped ? _mm256_adds_epu8(Texels, Colors) : _mm256_adds_epi8(Texels, Colors));
    }
    return i;
}

// One row of the lattice added through the palette, odd points dithered to the next entry: the
// dither counts from the row's end, so an odd row starts with an undithered point. The rest
// goes in blocks of 64 points where there are planes, then by gathers where AVX-512 or AVX2 is,
// else sixteen at a time, the indices dithered by a saturating add and the texels added as
// saturating bytes (signed, or unsigned when unclamped), then point by point.
template <bool Unclamped>
void AddRow(const uint8_t* Row, int32_t n, const FColor* Palette, const FPalettePlanes* Planes, const FColor* In,
            FColor* Out)
{
    constexpr int32_t LANES = 16;
    const int32_t First = n % 2;
    if (First)
        Out[0] = AddPoint<Unclamped>(Row[0], false, Palette, In[0]);
    int32_t i = First;
    if (Planes)
        i += AddBlocks<Unclamped>(Row + i, n - i, *Planes, In + i, Out + i);
    if (GLightVectors == ELightVectors::Avx512)
        i += AddGathered<Unclamped>(Row + i, n - i, Palette, In + i, Out + i);
    else if (GLightVectors == ELightVectors::Avx2)
        i += AddGatheredAvx2<Unclamped>(Row + i, n - i, Palette, In + i, Out + i);
    const __m128i Dither = _mm_set1_epi16(0x0100);
    for (; i + LANES <= n; i += LANES)
    {
        alignas(16) uint8_t Index[LANES];
        _mm_store_si128(reinterpret_cast<__m128i*>(Index),
                        _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + i)), Dither));
        for (int32_t q = 0; q < LANES; q += 4)
        {
            const __m128i Texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + i + q));
            const __m128i Colors = PaletteOf(Palette, Index + q);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i + q),
                             Unclamped ? _mm_adds_epu8(Texels, Colors) : _mm_adds_epi8(Texels, Colors));
        }
    }
    for (; i < n; i++)
        Out[i] = AddPoint<Unclamped>(Row[i], (i - First) & 1, Palette, In[i]);
}
}

void ApplyLattice(FTextureInfo& LightMap, uint8_t Effect, int32_t RandomStart, FLightEntry& Entry,
                  const FColor* Source, FColor* Dest)
{
    FRenderTimer Timer(GRenderStats.FogTime);
    if (Entry.MaxU <= Entry.MinU || Entry.MaxV <= Entry.MinV)
        return;
    const FFlicker* Flicker = FlickerOf(Effect);
    // Whole rows of an even count of points lie end to end in both the lattice and the map, and
    // the dither runs on from one to the next: they go as one row, long enough for blocks.
    const int32_t Width = Entry.MaxU - Entry.MinU;
    const bool EndToEnd = !Flicker && Entry.MinU == 0 && Width % 2 == 0 && Width == LightMap.UClamp &&
                          Width == LightMap.USize;
    const int32_t n = EndToEnd ? Width * (Entry.MaxV - Entry.MinV) : Width;
    const int32_t LastV = EndToEnd ? Entry.MinV + 1 : Entry.MaxV;
    FMemoryMark Mark(GMem);
    // The flickered row, as long as the map's lattice rows, which stored maps choose.
    uint8_t* Scratch = Flicker ? GMem.PushBytes(LightMap.UClamp, 8) : nullptr;
    // Planes pay for their filling only over rows of whole blocks.
    FPalettePlanes Planes;
    const bool UsePlanes = n >= 64 && FPalettePlanes::Available();
    if (UsePlanes)
        Planes.Fill(Entry.Palette);
    uint32_t r = static_cast<uint32_t>(RandomStart);
    for (int32_t v = Entry.MinV; v < LastV; v++)
    {
        const uint8_t* Row = Entry.Lattice + v * LightMap.UClamp + Entry.MinU;
        if (Flicker)
        {
            for (int32_t i = 0; i < n; i++, r++)
                Scratch[i] = static_cast<uint8_t>(
                    RoundDown((Flicker->Table[r % NUM_RANDOMS] * Flicker->Depth + (1.0f - Flicker->Depth)) * Row[i]));
            Row = Scratch;
        }
        const FColor* In = Source + v * LightMap.USize + Entry.MinU;
        FColor* Out = Dest + v * LightMap.USize + Entry.MinU;
        if (GLight.Unclamped)
            AddRow<true>(Row, n, Entry.Palette, UsePlanes ? &Planes : nullptr, In, Out);
        else
            AddRow<false>(Row, n, Entry.Palette, UsePlanes ? &Planes : nullptr, In, Out);
    }
    Mark.Pop();
}

void ModulateLattice(FTextureInfo& LightMap, FLightEntry& Entry, const FColor* Source, FColor* Dest)
{
    FRenderTimer Timer(GRenderStats.FogTime);
    for (int32_t v = Entry.MinV; v < Entry.MaxV; v++)
    {
        for (int32_t u = Entry.MinU; u < Entry.MaxU; u++)
        {
            const FColor& Color = Entry.Palette[Entry.Lattice[v * LightMap.UClamp + u]];
            const FColor& Texel = Source[v * LightMap.USize + u];
            Dest[v * LightMap.USize + u] = FColor(ModulateByte(Color.R, Texel.R, GLight.Unclamped),
                                                  ModulateByte(Color.G, Texel.G, GLight.Unclamped),
                                                  ModulateByte(Color.B, Texel.B, GLight.Unclamped),
                                                  ModulateByte(Color.A, Texel.A, GLight.Unclamped));
        }
    }
}
