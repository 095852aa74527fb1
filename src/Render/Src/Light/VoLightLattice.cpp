// The two ways a light's lattice enters a light map: added through its colour palette (with the
// flicker of effects 1 to 3 and a dither of odd points), or multiplied into it (effect 20).
// Without the device's unclamped option a map's bytes run 0..127 and add as signed bytes.
#include <algorithm>
#include <bit>
#include <cstring>

#include <emmintrin.h>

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

// One row of the lattice added through the palette, odd points dithered to the next entry: the
// dither counts from the row's end, so an odd row starts with an undithered point. The rest
// goes sixteen points at a time, the indices dithered by a saturating add and the texels added
// as saturating bytes (signed, or unsigned when unclamped).
template <bool Unclamped>
void AddRow(const uint8_t* Row, int32_t n, const FColor* Palette, const FColor* In, FColor* Out)
{
    constexpr int32_t LANES = 16;
    const int32_t First = n % 2;
    if (First)
        Out[0] = AddPoint<Unclamped>(Row[0], false, Palette, In[0]);
    const __m128i Dither = _mm_set1_epi16(0x0100);
    int32_t i = First;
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
    const int32_t n = Entry.MaxU - Entry.MinU;
    if (n < 1)
        return;
    const FFlicker* Flicker = FlickerOf(Effect);
    FMemoryMark Mark(GMem);
    // The flickered row, as long as the map's lattice rows, which stored maps choose.
    uint8_t* Scratch = Flicker ? GMem.PushBytes(LightMap.UClamp, 8) : nullptr;
    uint32_t r = static_cast<uint32_t>(RandomStart);
    for (int32_t v = Entry.MinV; v < Entry.MaxV; v++)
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
            AddRow<true>(Row, n, Entry.Palette, In, Out);
        else
            AddRow<false>(Row, n, Entry.Palette, In, Out);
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
