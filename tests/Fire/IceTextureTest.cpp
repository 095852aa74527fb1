// Ice textures: drift and swing of the offset, when it redraws, the refraction through the
// glass, and the sources it keeps or drops at load.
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
        for (int32_t i = 0; i < Size * Size; i++)
            Picture->Mips(0).Data(i) = static_cast<uint8_t>(i * Multiplier);
        return Picture;
    }
    UIceTexture* MakeIce(int32_t Size = 16)
    {
        auto* Ice = MakeTexture<UIceTexture>("Ice", Size, Size);
        Ice->GlassTexture = MakePicture("Glass", Size, 3);
        Ice->SourceTexture = MakePicture("Source", Size, 1);
        Ice->PostLoad();
        return Ice;
    }
};

TEST_F(FIceTextureTest, DriftMovesFourTexelsASecond)
{
    UIceTexture* Ice = MakeIce();
    Ice->DriftSpeedX = Ice->DriftSpeedY = 130;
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
    Ice->MoveGlass(0.0f);
    EXPECT_EQ(Ice->OffsetX, 0.0f);
    EXPECT_EQ(Ice->OffsetY, 45.0f);
}

TEST_F(FIceTextureTest, RedrawsOnlyWhenTheOffsetMovesOrALoadAsks)
{
    UIceTexture* Ice = MakeIce();
    Ice->RenderGlass(0.0f);
    EXPECT_EQ(Ice->ForceRefresh, 0);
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
    Ice->Init(64, 64);
    EXPECT_EQ(Ice->LocalSource, &Ice->Mips(0).Data(0));
    EXPECT_EQ(Ice->Texel(3, 3), Ice->SourceTexture->Mips(0).Data(1 * 32 + 1));
}

TEST_F(FIceTextureTest, DraggingMovesAgainstThePointer)
{
    UIceTexture* Ice = MakeIce();
    Ice->PointerMove(0, 100.0f, 0.0f);
    Ice->PointerMove(1, 110.0f, 0.0f);
    EXPECT_EQ(Ice->DriftX, -10.0f);
    EXPECT_EQ(Ice->OffsetX, -10.0f);
    Ice->PointerMove(0, 0.0f, 0.0f);
}

TEST_F(FIceTextureTest, ATinyTextureDropsBothSources)
{
    auto* Ice = MakeTexture<UIceTexture>("Tiny", 4, 4);
    Ice->GlassTexture = MakePicture("Glass", 4, 1);
    Ice->SourceTexture = MakePicture("Source", 4, 1);
    Ice->PostLoad();
    EXPECT_EQ(Ice->GlassTexture, nullptr);
    EXPECT_EQ(Ice->SourceTexture, nullptr);
}
}
