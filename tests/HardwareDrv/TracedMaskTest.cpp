// The opacity masks of the traced scene as a level's masked surfaces get them: through the
// textures' own locks, in each format read, and for BC1 against python3-pil's decoding of the
// same blocks packed into a DDS file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "ToolSupport.h"
#include "TracedSceneSupport.h"
#include "Trace/VoTrace.h"

namespace
{
constexpr uint32_t PF_Masked = 0x2;

std::vector<uint8_t> Repeated(size_t Count, std::vector<uint8_t> Pattern)
{
    std::vector<uint8_t> Bytes;
    while (Bytes.size() < Count)
        Bytes.insert(Bytes.end(), Pattern.begin(), Pattern.end());
    Bytes.resize(Count);
    return Bytes;
}

// 256 colours whose alpha has bit 7 set for the odd indices only.
std::vector<FColor> OddOpaquePalette()
{
    std::vector<FColor> Colors;
    for (int32_t i = 0; i < 256; i++)
        Colors.emplace_back(uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i & 1 ? 0x80 : 0x7F));
    Colors[0].A = 0xFF; // index 0 stays see-through whatever its entry says
    return Colors;
}

int32_t MaskOf(const FTracedScene& Trace, UTexture* Texture)
{
    const int32_t* Index = Trace.MaskIndex.Find(Texture);
    return Index ? *Index : -2;
}

// The DDS file of one BC1 image: the 128-byte header, then the blocks.
void WriteBc1Dds(const std::string& Path, int32_t Width, int32_t Height, const std::vector<uint8_t>& Blocks)
{
    uint32_t Header[32] = {};
    Header[0] = 0x20534444; // "DDS "
    Header[1] = 124;
    Header[2] = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000; // caps, height, width, pixel format, linear size
    Header[3] = static_cast<uint32_t>(Height);
    Header[4] = static_cast<uint32_t>(Width);
    Header[5] = static_cast<uint32_t>(Blocks.size());
    Header[19] = 32;         // pixel format size
    Header[20] = 0x4;        // a four-character code
    Header[21] = 0x31545844; // "DXT1"
    Header[27] = 0x1000;     // a texture
    std::FILE* Out = std::fopen(Path.c_str(), "wb");
    ASSERT_NE(Out, nullptr);
    std::fwrite(Header, sizeof(Header), 1, Out);
    std::fwrite(Blocks.data(), 1, Blocks.size(), Out);
    std::fclose(Out);
}
}

// A masked surface's texture is locked once and gives a mask of its first mip within 1024 x
// 1024: 32-bit colour by its alpha's bit 7 (127 everywhere: nothing opaque), palettised by the
// entry's alpha and never index 0. A texture of another format, without texels, without mips,
// or a BC1 mip short of its block gives none, and its polygons stay out of the scene.
HARDWARE_TEST(TracedScene, MaskedSurfacesThroughTextureLocks)
{
    FTracingBackend B;
    FTraceLevel Map("MaskedLevel", B.Viewport.Scene.Info);
    UTexture* Glass = MakeTracedTexture("Glass", TEXF_RGBA8, {{4, 4}}, {Repeated(64, {10, 20, 30, 127})});
    Glass->TextureScale = 2.0f;
    std::vector<uint8_t> Indices(8 * 4);
    for (size_t i = 0; i < Indices.size(); i++)
        Indices[i] = static_cast<uint8_t>(i % 4); // 0, 1, 2, 3: only 1 and 3 opaque
    UTexture* Grate = MakeTracedTexture("Grate", TEXF_P8, {{2048, 4}, {8, 4}},
                                        {std::vector<uint8_t>(2048 * 4, 1), Indices}, OddOpaquePalette());
    UTexture* Seven = MakeTracedTexture("SevenBit", TEXF_RGB7, {{4, 4}}, {std::vector<uint8_t>(64, 0xFF)});
    UTexture* Empty = MakeTracedTexture("NoTexels", TEXF_RGBA8, {{4, 4}}, {{}});
    UTexture* Bare = MakeTracedTexture("NoMips", TEXF_RGBA8, {}, {});
    UTexture* Short = MakeTracedTexture("ShortBlock", TEXF_DXT, {{1, 1}}, {{0xFF}});
    UTexture* NoPalette = MakeTracedTexture("NoPalette", TEXF_P8, {{4, 4}}, {std::vector<uint8_t>(16, 1)});

    const int32_t GlassSurf = Map.Surface(PF_Masked, Glass);
    Map.Model->Surfs(GlassSurf).PanU = 8;
    Map.Node(GlassSurf, Map.Points(Square(0, 0, 64)));
    Map.Node(Map.Surface(PF_Masked, Grate), Map.Points(Square(100, 0, 16)));
    Map.Node(Map.Surface(PF_Masked, Grate), Map.Points(Square(200, 0, 16)));
    for (UTexture* Refused : {Seven, Empty, Bare, Short, NoPalette})
        Map.Node(Map.Surface(PF_Masked, Refused), Map.Points(Square(300, 0, 16)));
    Map.Node(Map.Surface(PF_Masked), Map.Points(Square(400, 0, 16)));
    Map.Node(Map.Surface(0, Seven), Map.Points(Square(500, 0, 16)));
    B.Begin(Map.Level);

    const FTracedScene& Trace = *B.Device->Trace;
    ASSERT_EQ(Trace.Masks.Num(), 2);
    EXPECT_EQ(MaskOf(Trace, Glass), 0);
    EXPECT_EQ(MaskOf(Trace, Grate), 1);
    for (UTexture* Refused : {Seven, Empty, Bare, Short, NoPalette})
        EXPECT_EQ(MaskOf(Trace, Refused), -1) << Refused->GetName();
    EXPECT_EQ(Trace.LevelGeometry.NumMasked(), 6) << "two triangles of each masked surface that has a mask";
    EXPECT_EQ(Trace.LevelGeometry.NumOpaque(), 2) << "a surface that is not masked needs no mask";

    const FTraceMaskTexture& GlassMask = Trace.Masks(0);
    EXPECT_EQ(GlassMask.Bits.Num(), 1);
    EXPECT_EQ(GlassMask.Bits(0), 0u) << "alpha 127 blocks nothing";
    EXPECT_FLOAT_EQ(GlassMask.UMapping, 8.0f) << "4 texels at scale 2";
    const FTraceMaskedTriangle& Corner = Trace.LevelGeometry.MaskedTris(0);
    EXPECT_EQ(Corner.Mask, 0);
    EXPECT_FLOAT_EQ(Corner.U0, 8.0f / 8.0f) << "(0 + pan 8) / 8";
    EXPECT_FLOAT_EQ(Corner.U1, (64.0f + 8.0f) / 8.0f);
    EXPECT_FLOAT_EQ(Corner.V2, 64.0f / 8.0f);

    const FTraceMaskTexture& GrateMask = Trace.Masks(1);
    EXPECT_EQ(GrateMask.USize, 8) << "the first mip within 1024 x 1024";
    EXPECT_EQ(GrateMask.VSize, 4);
    EXPECT_FLOAT_EQ(GrateMask.UMapping, 2048.0f) << "the mapping keeps the texture's own size";
    EXPECT_EQ(GrateMask.Bits(0), 0xAAAAAAAAu);
    EXPECT_EQ(Trace.LevelGeometry.MaskedTris(5).Mask, 1);

    const std::string Path = Map.Level->GetPathText();
    EXPECT_TRUE(HasLine(Game, "Recording: ray-traced shadows' mask of " + std::string(Glass->GetPathText()) +
                                  ": 4x4, 0% opaque"));
    EXPECT_TRUE(HasLine(Game, "Recording: ray-traced shadows' mask of " + std::string(Grate->GetPathText()) +
                                  ": 8x4, 50% opaque"));
    EXPECT_TRUE(HasLine(Game, "Recording: ray-traced shadows' scene for " + Path +
                                  ": 2 triangles of Bsp and 6 masked, 0 movers with 0 and 0 masked, 2 masked textures"));
}

// BC1 blocks of random endpoints in both orders (and equal ones) and random codes: a texel is
// opaque in the mask exactly where python3-pil decodes an alpha other than 0.
HARDWARE_TEST(TracedSceneMasks, Bc1AgreesWithPillow)
{
    FTracingBackend B;
    constexpr int32_t Width = 32, Height = 16;
    std::mt19937 Random(91);
    std::vector<uint8_t> Blocks;
    for (int32_t b = 0; b < (Width / 4) * (Height / 4); b++)
    {
        uint16_t First = static_cast<uint16_t>(Random()), Second = static_cast<uint16_t>(Random());
        if ((b % 3 == 0) == (First > Second))
            std::swap(First, Second);
        if (b % 7 == 0)
            Second = First;
        const uint32_t Codes = static_cast<uint32_t>(Random());
        for (uint32_t Word : {uint32_t(First) | (uint32_t(Second) << 16), Codes})
            for (int32_t k = 0; k < 4; k++)
                Blocks.push_back(static_cast<uint8_t>(Word >> (8 * k)));
    }
    FTraceLevel Map("Bc1Level", B.Viewport.Scene.Info);
    UTexture* Leaves = MakeTracedTexture("Leaves", TEXF_DXT, {{Width, Height}}, {Blocks});
    Map.Node(Map.Surface(PF_Masked, Leaves), Map.Points(Square(0, 0, 32)));
    B.Begin(Map.Level);
    const FTracedScene& Trace = *B.Device->Trace;
    ASSERT_EQ(Trace.Masks.Num(), 1);

    std::string Mask;
    for (int32_t V = 0; V < Height; V++)
        for (int32_t U = 0; U < Width; U++)
            Mask += Trace.Masks(0).Opaque(U, V) ? '1' : '0';
    const std::string Path = "/tmp/traced_bc1_" + std::to_string(getpid()) + ".dds";
    WriteBc1Dds(Path, Width, Height, Blocks);
    std::string Pillow;
    EXPECT_EQ(RunTool("traced_scene_oracle.py", "bc1alpha '" + Path + "'", &Pillow), "");
    std::filesystem::remove(Path);
    while (!Pillow.empty() && (Pillow.back() == '\n' || Pillow.back() == '\r'))
        Pillow.pop_back();
    EXPECT_EQ(Mask, Pillow);
    EXPECT_NE(Mask.find('0'), std::string::npos) << "the blocks include see-through texels";
    EXPECT_NE(Mask.find('1'), std::string::npos);
}
