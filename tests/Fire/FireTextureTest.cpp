// Fire textures: the heat table and step, the spark types, the pen and the list's life
// through load and save.
#include <array>

#include "FireTestSupport.h"
#include "VoCache.h"

namespace
{
std::array<int32_t, 4> Rgb(const FColor& Color)
{
    return {Color.R, Color.G, Color.B, Color.A};
}

class FFireTextureTest : public FFireTest
{
protected:
    UFireTexture* MakeFire(int32_t USize = 64, int32_t VSize = 64)
    {
        return MakeTexture<UFireTexture>("Fire", USize, VSize);
    }
    static FSpark& Place(UFireTexture* Fire, FSpark Spark)
    {
        FSpark& Slot = Fire->Sparks(Fire->NumSparks++);
        Slot = Spark;
        return Slot;
    }
};

TEST_F(FFireTextureTest, InitGivesThePenAndAListOf1024)
{
    UFireTexture* Fire = MakeFire();
    EXPECT_EQ(Fire->SparkType, 4);
    EXPECT_EQ(Fire->HeatRetention, 220);
    EXPECT_EQ(Fire->PenDriftY, 142);
    EXPECT_EQ(Fire->SparksLimit, 1024);
    EXPECT_EQ(Fire->Sparks.Num(), 1024);
    EXPECT_EQ(Fire->TextureFlags & (TF_Realtime | TF_Procedural), TF_Realtime | TF_Procedural);
    EXPECT_EQ(Fire->UMask, 63);
    ASSERT_TRUE(Fire->Palette);
    EXPECT_EQ(Rgb(Fire->Palette->Colors(63)), Rgb(FColor(58, 65, 98, 0)));
    EXPECT_EQ(Rgb(Fire->Palette->Colors(255)), Rgb(FColor(254, 254, 255, 0)));
    EXPECT_EQ(Rgb(Fire->MipZero), Rgb(Fire->Palette->Colors(128)));
}

TEST_F(FFireTextureTest, HeatTableFollowsTheRetention)
{
    UFireTexture* Fire = MakeFire();
    EXPECT_EQ(Fire->HeatTableKey, 220);
    EXPECT_EQ(Fire->HeatTable[4], 0);     // 1 + 1 - 2.1875
    EXPECT_EQ(Fire->HeatTable[1020], 253); // 255 + 1 - 2.1875
    Fire->HeatRetention = 255;
    Fire->PostLoad();
    EXPECT_EQ(Fire->HeatTable[4], 2);
    EXPECT_EQ(Fire->HeatTable[1020], 255);
    EXPECT_EQ(Fire->HeatTableKey, 255);
}

TEST_F(FFireTextureTest, TooSmallOrTooWideComputesNothing)
{
    for (auto [USize, VSize] : {std::array{64, 4}, std::array{512, 8}})
    {
        UFireTexture* Fire = MakeFire(USize, VSize);
        Place(Fire, {2, 200, 1, 1, 0, 0, 0, 0});
        Fire->NextFrame();
        EXPECT_EQ(Fire->FrameCount, 0) << USize << "x" << VSize;
        EXPECT_EQ(Fire->Texel(1, 1), 0);
    }
}

// Stored sizes whose texel count passes 2^31 (a texture stored without the procedural flag
// escapes the load's limit) must not pass for a frame the mip holds: 256 x 2^23 wraps round
// to a negative count that every mip would seem to hold.
TEST_F(FFireTextureTest, SizesWhoseTexelCountWrapsComputeNothing)
{
    UFireTexture* Fire = MakeFire(16, 16);
    Fire->USize = 256;
    Fire->VSize = 1 << 23;
    Fire->NextFrame(); // the sanitizer build catches the step past the mip
    EXPECT_FALSE(Fire->HasFrame());
    EXPECT_EQ(Fire->FrameCount, 0);
}

TEST_F(FFireTextureTest, HeatRisesOneRowAndCools)
{
    UFireTexture* Fire = MakeFire(16, 16);
    Fire->HeatRetention = 255;
    Fire->PostLoad();
    Fire->Texel(5, 8) = 200;
    Fire->NextFrame();
    // The row above takes the heat from below; the texel itself keeps a quarter plus one.
    EXPECT_EQ(Fire->Texel(5, 7), 51);
    EXPECT_EQ(Fire->Texel(5, 8), 51);
    EXPECT_EQ(Fire->Texel(4, 8), 51);
    EXPECT_EQ(Fire->Texel(5, 9), 1);
}

TEST_F(FFireTextureTest, TypeThreeWrapsToARandomHeat)
{
    UFireTexture* Fire = MakeFire();
    FSpark& Spark = Place(Fire, {3, 250, 10, 10, 0, 0, 0, 16});
    const uint8_t Expected = GFractal.RandTab[128];
    Fire->RedrawSparks();
    EXPECT_EQ(Fire->Texel(10, 10), 250);
    EXPECT_EQ(Spark.Heat, Expected);
}

TEST_F(FFireTextureTest, TemporarySparksDieWithoutDrawing)
{
    UFireTexture* Fire = MakeFire();
    Place(Fire, {34, 200, 10, 10, 0, 0, 1, 0});
    Place(Fire, {32, 3, 20, 20, 0, 0, 0, 0});
    Fire->RedrawSparks();
    EXPECT_EQ(Fire->NumSparks, 1); // the spark moved into the freed slot waits a frame
    Fire->RedrawSparks();
    EXPECT_EQ(Fire->NumSparks, 0);
    EXPECT_EQ(Fire->Texel(10, 10), 0);
    EXPECT_EQ(Fire->Texel(20, 20), 0);
}

TEST_F(FFireTextureTest, SpawningStopsAtTheLimit)
{
    UFireTexture* Fire = MakeFire();
    Fire->SparksLimit = 4;
    Fire->PostLoad();
    for (int32_t i = 0; i < 4; i++)
        Place(Fire, {18, 0, 30, 30, 0, 0, 0, 0});
    Fire->RedrawSparks();
    EXPECT_EQ(Fire->NumSparks, 4);
    for (int32_t i = 0; i < 4; i++)
        EXPECT_EQ(Fire->Sparks(i).Type, 18);
}

TEST_F(FFireTextureTest, PenElevenBecomesThirtyOrTwentyNine)
{
    UFireTexture* Fire = MakeFire();
    Fire->SparkType = 11;
    Fire->PenDriftX = 128;
    Fire->AddSpark(5, 5);
    EXPECT_EQ(Fire->Sparks(0).Type, 30);
    Fire->PenDriftY = 128;
    Fire->AddSpark(5, 5);
    EXPECT_EQ(Fire->Sparks(1).Type, 29);
    Fire->AddSpark(64, 5); // outside
    EXPECT_EQ(Fire->NumSparks, 2);
}

TEST_F(FFireTextureTest, RightButtonErasesWithinTwelve)
{
    UFireTexture* Fire = MakeFire();
    Place(Fire, {0, 0, 10, 2, 0, 0, 0, 0});
    Place(Fire, {0, 0, 10, 3, 0, 0, 0, 0});
    Fire->PaintSparks(0, 0, 2);
    ASSERT_EQ(Fire->NumSparks, 1);
    EXPECT_EQ(Fire->Sparks(0).Y, 3);
    Fire->PaintSparks(0, 0, 0);
}

TEST_F(FFireTextureTest, LoadingHoldsTheLimitTo8192)
{
    UFireTexture* Fire = MakeFire();
    Fire->SparksLimit = 9000;
    Fire->PostLoad();
    EXPECT_EQ(Fire->SparksLimit, 8192);
    EXPECT_EQ(Fire->Sparks.Num(), 8192);
    Fire->SparksLimit = 2;
    Fire->PostLoad();
    EXPECT_EQ(Fire->SparksLimit, 4);
    EXPECT_EQ(Fire->Sparks.Num(), 4);
}

TEST_F(FFireTextureTest, LoadingDropsSparksOutsideTheTexture)
{
    UFireTexture* Fire = MakeFire(16, 16);
    Place(Fire, {0, 0, 20, 1, 0, 0, 0, 0});
    Place(Fire, {2, 9, 3, 3, 0, 0, 0, 0});
    Fire->PostLoad();
    EXPECT_EQ(Fire->NumSparks, 1);
    EXPECT_EQ(Fire->Sparks(0).Heat, 9);
}

TEST_F(FFireTextureTest, SavingKeepsOnlyPlacedSparks)
{
    UFireTexture* Fire = MakeFire();
    for (uint8_t Type : {2, 32, 9, 32, 11})
        Place(Fire, {Type, 1, 1, 1, 0, 0, 0, 0});
    FObjectArchive Archive;
    Fire->Serialize(Archive);
    EXPECT_EQ(Fire->NumSparks, 3);
    EXPECT_EQ(Fire->Sparks.Num(), 1024);
    // The list closes the record: a packed count of 3, then eight bytes a spark.
    ASSERT_GE(Archive.Bytes.size(), 25u);
    const uint8_t* List = Archive.Bytes.data() + Archive.Bytes.size() - 25;
    EXPECT_EQ(List[0], 3);
    EXPECT_EQ(List[1], 2);
    EXPECT_EQ(List[17], 9);
    EXPECT_EQ(List[9], 11); // the last placed spark moved into the first hole
}

// A palette of another package is copied into the texture's own, where an identical copy
// serves instead; the resource cache is flushed, since devices cached the texture with the
// old palette.
TEST_F(FFireTextureTest, AForeignPaletteIsCopiedHomeAndTheCacheFlushed)
{
    GCache.Init(1 << 16, 64, nullptr, 0);
    FResourceItem* Item = nullptr;
    ASSERT_NE(GCache.Create(0x1234, Item, 256, 8, 0), nullptr);
    Item->Unlock();
    UObject* Elsewhere = Make(UPackage::StaticClass(), "Elsewhere");
    auto* Foreign = static_cast<UPalette*>(Make(UPalette::StaticClass(), "Foreign", Elsewhere));
    for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
        Foreign->Colors.AddItem(FColor(i, 255 - i, 7, 0));
    UFireTexture* Fire = MakeFire();
    UFireTexture* Second = MakeTexture<UFireTexture>("Second", 64, 64);
    for (UFireTexture* Texture : {Fire, Second})
    {
        Texture->Palette = Foreign;
        Texture->PostLoad();
    }
    EXPECT_EQ(GCache.Get(0x1234, Item, 8), nullptr);
    GCache.Exit(1);
    ASSERT_EQ(Fire->Palette->GetOuter(), Fire->GetOuter());
    EXPECT_STREQ(Fire->Palette->GetName(), "Fire");
    EXPECT_EQ(Rgb(Fire->Palette->Colors(200)), Rgb(FColor(200, 55, 7, 0)));
    EXPECT_EQ(Rgb(Fire->MipZero), Rgb(FColor(128, 127, 7, 0)));
    EXPECT_EQ(Second->Palette, Fire->Palette);
}
}
