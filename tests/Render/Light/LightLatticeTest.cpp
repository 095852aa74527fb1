// A lattice into a light map: the palette's dither of odd points, clamped and unclamped adds,
// the flicker row sized by the map, and modulation by 16-bit products.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "Light/VoLight.h"
#include "LightVectorForms.h"
#include "State/VoRandoms.h"
#include "State/VoRenderMemory.h"
#include "VoTexture.h"

namespace
{
// A map of one row of Width texels (plus Slack) and a lattice of the same width, the entry
// over the first Width points, with a palette whose entry i is (i, i, i, i).
struct FRowMap
{
    explicit FRowMap(int32_t Width, uint8_t Value = 10, uint8_t Texel = 0)
        : Texels(Width, FColor(Texel, Texel, Texel, Texel)), Lattice(Width, Value)
    {
        Map.UClamp = Map.USize = Width;
        Map.VClamp = Map.VSize = 1;
        for (int32_t i = 0; i < 256; i++)
            Palette[i] = FColor(uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i));
        Entry.MinU = Entry.MinV = 0;
        Entry.MaxU = Width;
        Entry.MaxV = 1;
        Entry.Lattice = Lattice.data();
        Entry.Palette = Palette.data();
    }

    void Apply(uint8_t Effect = 0) { ApplyLattice(Map, Effect, 0, Entry, Texels.data(), Texels.data()); }

    FTextureInfo Map;
    FLightEntry Entry;
    std::vector<FColor> Texels;
    std::vector<uint8_t> Lattice;
    std::array<FColor, 256> Palette;
};

class FLightMemory
{
public:
    FLightMemory() { GMem.Init(65536); }
    ~FLightMemory()
    {
        GLight.Unclamped = 0;
        GMem.Exit();
    }
};
}

TEST(LightLattice, OddPointsOfARowTakeTheNextPaletteEntry)
{
    FLightMemory Memory;
    struct
    {
        int32_t Width;
        std::vector<uint8_t> Expected;
    } Cases[] = {{4, {10, 11, 10, 11}}, {5, {10, 10, 11, 10, 11}}, {1, {10}}};
    for (const auto& Case : Cases)
    {
        FRowMap Row(Case.Width);
        Row.Apply();
        for (int32_t i = 0; i < Case.Width; i++)
            EXPECT_EQ(Row.Texels[i].R, Case.Expected[i]) << Case.Width << " points, point " << i;
    }
}

TEST(LightLattice, ClampedAddsStopAt127AndUnclampedAt255)
{
    FLightMemory Memory;
    FRowMap Row(2, 100, 100);
    Row.Apply();
    EXPECT_EQ(Row.Texels[0].R, 127) << "signed bytes";
    EXPECT_EQ(Row.Texels[0].A, 127) << "the alpha byte too";
    GLight.Unclamped = 1;
    FRowMap Wide(2, 100, 200);
    Wide.Apply();
    EXPECT_EQ(Wide.Texels[0].R, 255);
    EXPECT_EQ(Wide.Texels[0].A, 255);
    FRowMap Small(2, 20, 30);
    Small.Apply();
    EXPECT_EQ(Small.Texels[0].G, 50);
}

// Rows long enough for blocks of many points and their tails, odd and even, with every kind of
// byte: a lattice of 255 at dithered points, texels of both signs, a palette whose channels
// differ. Each point against the rule of one point: the dither counted from the row's end, the
// four bytes added with saturation, signed or unsigned; in each vector form the processor has.
TEST(LightLattice, LongRowsAddEachPointByTheRuleOfOne)
{
    FLightMemory Memory;
    ForEachLightVectorForm([&] {
        for (UBOOL Unclamped : {0u, 1u})
        {
            for (int32_t Width : {15, 16, 17, 31, 32, 33, 70, 100, 131})
            {
                GLight.Unclamped = Unclamped;
                FRowMap Row(Width);
                for (int32_t i = 0; i < 256; i++)
                    Row.Palette[i] = FColor(uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), uint8_t(i ^ 0x5A));
                for (int32_t i = 0; i < Width; i++)
                {
                    Row.Lattice[i] = i % 5 == 0 ? 255 : uint8_t(i * 97 + 13);
                    Row.Texels[i] = FColor(uint8_t(i * 29), uint8_t(i * 71 + 128), uint8_t(200 - i), uint8_t(i * 3));
                }
                std::vector<FColor> Expected(Width);
                for (int32_t i = 0; i < Width; i++)
                {
                    const int32_t Dither = i - Width % 2;
                    const int32_t Index = std::min(255, Row.Lattice[i] + (Dither >= 0 && Dither % 2 ? 1 : 0));
                    const uint8_t* Texel = &Row.Texels[i].R;
                    const uint8_t* Color = &Row.Palette[Index].R;
                    uint8_t* Sum = &Expected[i].R;
                    for (int32_t c = 0; c < 4; c++)
                        Sum[c] = Unclamped ? uint8_t(std::min(255, Texel[c] + Color[c]))
                                           : uint8_t(std::clamp(int8_t(Texel[c]) + int8_t(Color[c]), -128, 127));
                }
                Row.Apply();
                for (int32_t i = 0; i < Width; i++)
                {
                    const FColor& Got = Row.Texels[i];
                    EXPECT_TRUE(Got.R == Expected[i].R && Got.G == Expected[i].G && Got.B == Expected[i].B &&
                                Got.A == Expected[i].A)
                        << Width << " points, point " << i << ", unclamped " << Unclamped;
                }
            }
        }
    });
}

// Maps of several rows, the entry over whole rows (which lie end to end in the lattice and the
// map) or over part of each row: every texel as the rule of one point gives it row by row, the
// dither counted from each row's end, and the texels outside the rectangle untouched.
TEST(LightLattice, EveryRowOfAMapIsDitheredAsARowOfItsOwn)
{
    FLightMemory Memory;
    ForEachLightVectorForm([&] {
        const struct
        {
            int32_t Width, Rows, MinU, MaxU, MinV;
        } Shapes[] = {{32, 4, 0, 32, 0}, {16, 6, 0, 16, 1}, {32, 3, 2, 32, 0}, {33, 3, 0, 33, 0}, {2, 40, 0, 2, 0},
                      {64, 2, 0, 64, 0}};
        for (const auto& Shape : Shapes)
        {
            FTextureInfo Map;
            Map.UClamp = Map.USize = Shape.Width;
            Map.VClamp = Map.VSize = Shape.Rows;
            std::vector<uint8_t> Lattice(size_t(Shape.Width) * Shape.Rows);
            std::vector<FColor> Texels(Lattice.size()), Expected(Lattice.size());
            std::array<FColor, 256> Palette;
            for (int32_t i = 0; i < 256; i++)
                Palette[i] = FColor(uint8_t(i), uint8_t(255 - i), uint8_t(i * 5), uint8_t(i ^ 0x33));
            for (size_t p = 0; p < Lattice.size(); p++)
            {
                Lattice[p] = p % 7 == 0 ? 255 : uint8_t(p * 53 + 1);
                Texels[p] = Expected[p] = FColor(uint8_t(p * 13), uint8_t(p * 31 + 90), uint8_t(250 - p), uint8_t(p));
            }
            const int32_t n = Shape.MaxU - Shape.MinU;
            for (int32_t v = Shape.MinV; v < Shape.Rows; v++)
                for (int32_t u = Shape.MinU; u < Shape.MaxU; u++)
                {
                    const size_t p = size_t(v) * Shape.Width + u;
                    const int32_t Dither = u - Shape.MinU - n % 2;
                    const int32_t Index = std::min(255, Lattice[p] + (Dither >= 0 && Dither % 2 ? 1 : 0));
                    const uint8_t* Color = &Palette[Index].R;
                    uint8_t* Sum = &Expected[p].R;
                    for (int32_t c = 0; c < 4; c++)
                        Sum[c] = uint8_t(std::clamp(int8_t(Sum[c]) + int8_t(Color[c]), -128, 127));
                }
            FLightEntry Entry;
            Entry.MinU = Shape.MinU;
            Entry.MaxU = Shape.MaxU;
            Entry.MinV = Shape.MinV;
            Entry.MaxV = Shape.Rows;
            Entry.Lattice = Lattice.data();
            Entry.Palette = Palette.data();
            ApplyLattice(Map, 0, 0, Entry, Texels.data(), Texels.data());
            for (size_t p = 0; p < Texels.size(); p++)
                EXPECT_TRUE(Texels[p].R == Expected[p].R && Texels[p].G == Expected[p].G &&
                            Texels[p].B == Expected[p].B && Texels[p].A == Expected[p].A)
                    << Shape.Width << " x " << Shape.Rows << " from " << Shape.MinU << ", texel " << p;
        }
    });
}

TEST(LightLattice, FlickerScalesEachPointByItsRandomEntry)
{
    FLightMemory Memory;
    for (int32_t i = 0; i < NUM_RANDOMS; i++)
        GRandomBases[i] = 0.0f;
    FRowMap Row(2, 200);
    Row.Apply(2); // 20 %: 200 x 0.8 = 160, less the half
    EXPECT_EQ(Row.Texels[0].R, uint8_t(RoundDown(0.8f * 200)));
}

// A flickering light over a row longer than any fixed scratch row: the row comes from GMem,
// sized by the map, so a stored map's wide lattice reads and writes only its own memory.
TEST(LightLattice, AFlickerRowOfAWideMapStaysInItsOwnMemory)
{
    FLightMemory Memory;
    for (int32_t i = 0; i < NUM_RANDOMS; i++)
        GRandomBases[i] = 1.0f;
    FRowMap Row(3000, 40);
    Row.Apply(1);
    EXPECT_EQ(Row.Texels[2998].R, 40);
    EXPECT_EQ(Row.Texels[2999].R, 41);
}

TEST(LightLattice, ModulationFollowsTheSixteenBitProducts)
{
    FLightMemory Memory;
    struct
    {
        uint8_t Palette, Texel;
        UBOOL Unclamped;
        uint8_t Expected;
    } Cases[] = {
        {64, 100, 0, 100},  // (64 x 257 x 100 x 257) >> 22
        {127, 127, 0, 253}, // about P x X / 63.5, just below 2^30
        {0, 90, 0, 0},
        {64, 200, 0, 255},  // X x 257 is negative as a signed 16-bit value
        {64, 100, 1, 100},  // the same from the unsigned product's high word
        {64, 200, 1, 201},
        {127, 200, 1, 255},
    };
    for (const auto& Case : Cases)
    {
        GLight.Unclamped = Case.Unclamped;
        FRowMap Row(1, Case.Palette, Case.Texel);
        ModulateLattice(Row.Map, Row.Entry, Row.Texels.data(), Row.Texels.data());
        EXPECT_EQ(Row.Texels[0].R, Case.Expected)
            << int(Case.Palette) << " x " << int(Case.Texel) << ", unclamped " << Case.Unclamped;
    }
}
