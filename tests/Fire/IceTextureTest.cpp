// Ice textures: drift and swing of the offset, when it redraws, the refraction through the
// glass, the sources it keeps or drops at load, and whole runs of frames against a float32
// model in python3.
#include <sstream>
#include <string>

#include "../Engine/ToolSupport.h"
#include "FireTestSupport.h"

namespace
{
class FIceTextureTest : public FFireTest
{
protected:
    UTexture* MakePicture(const char* Name, int32_t Size, uint8_t Multiplier)
    {
        auto* Picture = static_cast<UTexture*>(Make(UTexture::StaticClass(), Name));
        Picture->Init(Size, Size);
        // Bytes wrap at 256, so a 16 x 16 picture with an odd multiplier holds every value once
        // and a texel read from the wrong place shows.
        for (int32_t i = 0; i < Size * Size; i++)
            Picture->Mips(0).Data(i) = static_cast<uint8_t>(i * Multiplier);
        return Picture;
    }
    // A picture whose byte i is (i x Multiplier + i / Size) mod 256, as tests/tools/ice_oracle.py
    // makes it.
    UTexture* MakeModelPicture(const char* Name, int32_t Size, int32_t Multiplier)
    {
        auto* Picture = static_cast<UTexture*>(Make(UTexture::StaticClass(), Name));
        Picture->Init(Size, Size);
        // The row number keeps rows apart: at 64 texels a row, i x 3 alone would repeat every four
        // rows. Texel 65 with multiplier 3 is 195 + 1 = 196.
        for (int32_t i = 0; i < Size * Size; i++)
            Picture->Mips(0).Data(i) = static_cast<uint8_t>(i * Multiplier + i / Size);
        return Picture;
    }
    UIceTexture* MakeIce(int32_t Size = 16)
    {
        auto* Ice = MakeTexture<UIceTexture>("Ice", Size, Size);
        Ice->GlassTexture = MakePicture("Glass", Size, 3);
        Ice->SourceTexture = MakePicture("Source", Size, 1);
        // MakeTexture has already loaded the texture once without pictures; this second load makes
        // it take up the two just set.
        Ice->PostLoad();
        return Ice;
    }
};

TEST_F(FIceTextureTest, DriftMovesFourTexelsASecond)
{
    UIceTexture* Ice = MakeIce();
    Ice->DriftSpeedX = Ice->DriftSpeedY = 130;
    // 120 steps of 1/120 make one second. The same speed of 130 moves X down and Y up by 4, and
    // MoveTime gains one unit a step; the tolerances allow for float rounding summed over the
    // steps.
    for (int32_t i = 0; i < 120; i++)
        Ice->MoveGlass(1.0f / 120.0f);
    EXPECT_NEAR(Ice->OffsetX, -4.0f, 1e-4f);
    EXPECT_NEAR(Ice->OffsetY, 4.0f, 1e-4f);
    EXPECT_NEAR(Ice->MoveTime, 120.0f, 1e-3f);
}

TEST_F(FIceTextureTest, CircleSwingsOnRadius45)
{
    UIceTexture* Ice = MakeIce();
    Ice->MoveMode = 1;
    // A step of zero time shows where the circle starts: X at 0 and Y at the full radius.
    Ice->MoveGlass(0.0f);
    EXPECT_EQ(Ice->OffsetX, 0.0f);
    EXPECT_EQ(Ice->OffsetY, 45.0f);
}

TEST_F(FIceTextureTest, RedrawsOnlyWhenTheOffsetMovesOrALoadAsks)
{
    UIceTexture* Ice = MakeIce();
    Ice->RenderGlass(0.0f);
    EXPECT_EQ(Ice->ForceRefresh, 0);
    // 77 marks the texel. Row 0 of the source holds only 0 to 15 and the glass shifts along the
    // row, so a redraw cannot write 77 there by chance.
    Ice->Mips(0).Data(0) = 77;
    Ice->RenderGlass(0.001f);
    EXPECT_EQ(Ice->Mips(0).Data(0), 77) << "the same texel: no redraw";
    Ice->GlassTexture = MakePicture("OtherGlass", 16, 5);
    Ice->PostLoad();
    Ice->RenderGlass(0.001f);
    EXPECT_NE(Ice->Mips(0).Data(0), 77);
}

TEST_F(FIceTextureTest, GlassShiftsTheSourceAlongItsRow)
{
    UIceTexture* Ice = MakeIce();
    Ice->DriftX = -3.0f;
    Ice->RenderGlass(0.0f);
    const uint8_t* Glass = &Ice->GlassTexture->Mips(0).Data(0);
    const uint8_t* Source = &Ice->SourceTexture->Mips(0).Data(0);
    // For texel (0, 0) the glass is read at column (0 - 3) & 15 = 13, where it holds 39; (0 + 39)
    // & 15 = 7, so the source's byte 7 is expected. Both sums wrap at the width of 16.
    for (int32_t y = 0; y < 16; y++)
        for (int32_t x = 0; x < 16; x++)
            ASSERT_EQ(Ice->Texel(x, y), Source[y * 16 + ((x + Glass[y * 16 + ((x - 3) & 15)]) & 15)]) << x << "," << y;
}

TEST_F(FIceTextureTest, MissingGlassOrSmallSourceIsCopiedLargerDropped)
{
    UIceTexture* Ice = MakeIce(64);
    UTexture* Small = MakePicture("Small", 32, 1);
    Ice->SourceTexture = Small;
    Ice->PostLoad();
    // The 32-wide source is enlarged into the ice texture's own mip, and LocalSource points there.
    // Each source texel covers 2 x 2, so texel (3, 3) comes from (1, 1).
    ASSERT_EQ(Ice->LocalSource, &Ice->Mips(0).Data(0));
    EXPECT_EQ(Ice->Texel(3, 3), Small->Mips(0).Data(1 * 32 + 1));
    Ice->SourceTexture = MakePicture("Large", 128, 1);
    Ice->PostLoad();
    EXPECT_EQ(Ice->SourceTexture, nullptr);
}

TEST_F(FIceTextureTest, InitRemakesTheCopyInTheNewMip)
{
    UIceTexture* Ice = MakeIce(64);
    Ice->SourceTexture = MakePicture("Small", 32, 1);
    Ice->PostLoad();
    // No load follows this Init, so Init itself has to refill the mip and point LocalSource at it.
    Ice->Init(64, 64);
    EXPECT_EQ(Ice->LocalSource, &Ice->Mips(0).Data(0));
    EXPECT_EQ(Ice->Texel(3, 3), Ice->SourceTexture->Mips(0).Data(1 * 32 + 1));
}

TEST_F(FIceTextureTest, DraggingMovesAgainstThePointer)
{
    UIceTexture* Ice = MakeIce();
    // The move with no button down only records where the pointer is; the next, with the button
    // held, goes 10 to the right and shifts drift and offset by -10.
    Ice->PointerMove(0, 100.0f, 0.0f);
    Ice->PointerMove(1, 110.0f, 0.0f);
    EXPECT_EQ(Ice->DriftX, -10.0f);
    EXPECT_EQ(Ice->OffsetX, -10.0f);
    Ice->PointerMove(0, 0.0f, 0.0f);
}

TEST_F(FIceTextureTest, ATinyTextureDropsBothSources)
{
    auto* Ice = MakeTexture<UIceTexture>("Tiny", 4, 4);
    // Both pictures match the texture's size, so it is the 4 x 4 texture itself that makes the
    // load drop them.
    Ice->GlassTexture = MakePicture("Glass", 4, 1);
    Ice->SourceTexture = MakePicture("Source", 4, 1);
    Ice->PostLoad();
    EXPECT_EQ(Ice->GlassTexture, nullptr);
    EXPECT_EQ(Ice->SourceTexture, nullptr);
}

// Sixty frames with the glass moving, then sixty with the source moving, in every swing mode and
// with drifts both ways: each frame's texels are the model's, recomputed from the same inputs.
TEST_F(FIceTextureTest, FramesMatchAFloat32ModelOfTheGlassAndItsDrift)
{
    struct FCase
    {
        uint8_t MoveMode, DriftSpeedX, DriftSpeedY;
    };
    constexpr int32_t SIZE = 64;
    constexpr int32_t FRAMES = 60;
    // Numbers the cases, so that the objects of each get names of their own.
    int32_t Made = 0;
    for (const FCase& Case : {FCase{2, 140, 128}, FCase{1, 128, 133}, FCase{3, 120, 128}, FCase{4, 128, 120},
                              FCase{0, 130, 126}})
    {
        const std::string Tag = std::to_string(Made++);
        auto* Ice = MakeTexture<UIceTexture>(("Ice" + Tag).c_str(), SIZE, SIZE);
        Ice->GlassTexture = MakeModelPicture(("Glass" + Tag).c_str(), SIZE, 3);
        Ice->SourceTexture = MakeModelPicture(("Source" + Tag).c_str(), SIZE, 1);
        Ice->MoveMode = Case.MoveMode;
        Ice->DriftSpeedX = Case.DriftSpeedX;
        Ice->DriftSpeedY = Case.DriftSpeedY;
        Ice->PostLoad();
        std::string Model;
        // The swing frequency and amplitude are read from the texture, so the model runs with the
        // same values. The closing 1:60,0:60 lists IceFlags and frame counts and must stay in step
        // with FRAMES and the switch in the loop below.
        const std::string Arguments = std::to_string(SIZE) + " 3 1 " + std::to_string(Case.MoveMode) + " " +
                                      std::to_string(Case.DriftSpeedX) + " " + std::to_string(Case.DriftSpeedY) + " " +
                                      std::to_string(Ice->SwingFrequency) + " " +
                                      std::to_string(Ice->SwingAmplitude) + " 1:60,0:60";
        ASSERT_EQ(RunTool("ice_oracle.py", Arguments, &Model), "");
        std::istringstream Lines(Model);
        for (int32_t Frame = 0; Frame < 2 * FRAMES; Frame++)
        {
            Ice->IceFlags = Frame < FRAMES ? 1 : 0;
            Ice->NextFrame();
            // Should the model print too few lines, this stays empty and the comparison fails at
            // that frame.
            std::string Expected;
            std::getline(Lines, Expected);
            ASSERT_EQ(Hex(Ice->Mips(0).Data), Expected) << "mode " << int32_t(Case.MoveMode) << ", frame " << Frame;
        }
    }
}
}
