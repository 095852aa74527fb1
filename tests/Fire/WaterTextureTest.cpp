// Water, wave and wet textures: the tables, the drops and the pointer, the fields buffer's
// life and bounds, and the refraction of a source.
#include <algorithm>
#include <string>

#include "FireTestSupport.h"

namespace
{
class FWaterTextureTest : public FFireTest
{
protected:
    UWaveTexture* MakeWave(int32_t Size = 64)
    {
        return MakeTexture<UWaveTexture>("Wave", Size, Size);
    }
};

TEST_F(FWaterTextureTest, FieldStepTableKeepsTheCalmLevel)
{
    UWaveTexture* Wave = MakeWave();
    const std::pair<int32_t, int32_t> Cases[] = {{0, 0}, {511, 0}, {512, 1}, {765, 127}, {766, 128},
                                                 {768, 128}, {769, 128}, {770, 129}, {1022, 255}, {1535, 255}};
    for (auto [Index, Value] : Cases)
        EXPECT_EQ(Wave->FieldStepTable[Index], Value) << Index;
}

TEST_F(FWaterTextureTest, WaveBumpTableFollowsTheRipple)
{
    UWaveTexture* Wave = MakeWave();
    EXPECT_EQ(Wave->SlopeTable[0], 0);
    EXPECT_EQ(Wave->SlopeTable[7], 0);
    EXPECT_EQ(Wave->SlopeTable[512], 95);
    EXPECT_EQ(Wave->SlopeTable[1016], 165);
    EXPECT_EQ(Wave->SlopeTable[1023], 165);
    EXPECT_EQ(Wave->SlopeTable[568], 255);
    Wave->RippleStrength = 0;
    Wave->PostLoad();
    for (int32_t i = 0; i < 1024; i++)
        ASSERT_EQ(Wave->SlopeTable[i], 95) << i;
}

TEST_F(FWaterTextureTest, CalmFieldsStayCalm)
{
    UWaveTexture* Wave = MakeWave(16);
    for (int32_t i = 0; i < 3; i++)
        Wave->NextFrame();
    for (int32_t i = 0; i < 16 * 16 / 2; i++)
        ASSERT_EQ(Wave->SourceFields[i], 128) << i;
    EXPECT_EQ(Wave->Texel(3, 3), 95);
}

TEST_F(FWaterTextureTest, DropsLandAtHalfTheirTexelAndStopAt256)
{
    UWaveTexture* Wave = MakeWave();
    Wave->AddDrop(7, 9);
    EXPECT_EQ(Wave->Drops[0].X, 3);
    EXPECT_EQ(Wave->Drops[0].Y, 4);
    for (int32_t i = 1; i < 257; i++)
        Wave->AddDrop(1, 1);
    EXPECT_EQ(Wave->NumDrops, 256);
    Wave->AddDrop(64, 1);
    EXPECT_EQ(Wave->NumDrops, 256);
}

TEST_F(FWaterTextureTest, FastCirclingDropsTurnTheOtherWay)
{
    UWaveTexture* Wave = MakeWave();
    Wave->DropType = 6;
    Wave->DropSpeed = 200;
    Wave->AddDrop(4, 4);
    EXPECT_EQ(Wave->Drops[0].Type, 64);
    EXPECT_EQ(Wave->Drops[0].C, 129);
    EXPECT_EQ(Wave->Drops[0].D, 3);
}

TEST_F(FWaterTextureTest, ErasingReachesTwelve)
{
    UWaveTexture* Wave = MakeWave();
    Wave->AddDrop(6, 6);
    Wave->AddDrop(6, 8);
    Wave->RemoveDropsNear(0, 0, 12);
    ASSERT_EQ(Wave->NumDrops, 1);
    EXPECT_EQ(Wave->Drops[0].Y, 4);
}

TEST_F(FWaterTextureTest, LinesArePlacedByClicksOnly)
{
    UWaveTexture* Wave = MakeWave();
    Wave->DropType = 9;
    Wave->PointerMove(1, 10, 10);
    Wave->PointerMove(1, 12, 10);
    EXPECT_EQ(Wave->NumDrops, 0);
    Wave->PointerClick(1, 10, 10);
    EXPECT_EQ(Wave->NumDrops, 1);
    Wave->DropType = 1;
    Wave->PointerMove(1, 20, 20);
    Wave->PointerMove(1, 20, 20); // held still: no further drop
    EXPECT_EQ(Wave->NumDrops, 2);
    Wave->PointerMove(0, 0, 0);
}

TEST_F(FWaterTextureTest, DropsOutsideTheFieldAndTexelsPastItStayInside)
{
    UWaveTexture* Wave = MakeWave(16);
    Wave->Drops[0] = {0, 0, 200, 200, 0, 0, 0, 77};
    Wave->NumDrops = 1;
    Wave->NextFrame(); // the sanitizer build catches a write past the fields
    Wave->SetTexel(0, 7, 9.0f);  // the last row has no row below it
    Wave->SetTexel(16, 0, 9.0f);
    Wave->SetTexel(-1, 0, 9.0f);
    Wave->SetTexel(2, 1, 9.0f);
    EXPECT_EQ(Wave->SourceFields[1 * 16 + 2], 9);
    EXPECT_EQ(Wave->SourceFields[2 * 16 + 2], 9);
}

// A field is made from the sizes alone, so sizes past the load's limit for procedural texels
// (a texture stored without the procedural flag) make none: not half a gigabyte, nor the
// small field of a product that wraps round.
TEST_F(FWaterTextureTest, SizesPastTheProceduralLimitMakeNoField)
{
    struct FCase
    {
        int32_t USize, VSize;
        bool HasField;
    };
    const FCase Cases[] = {{16, 16, true}, {4096, 4096, true}, {4096, 4097, false}, {32753, 32753, false},
                           {65536, 65537, false}};
    for (const FCase& Case : Cases)
    {
        const std::string Name = "Wave" + std::to_string(Case.USize) + "x" + std::to_string(Case.VSize);
        auto* Wave = static_cast<UWaveTexture*>(Make(UWaveTexture::StaticClass(), Name.c_str()));
        Wave->USize = Case.USize;
        Wave->VSize = Case.VSize;
        Wave->PostLoad();
        EXPECT_EQ(Wave->SourceFields != nullptr, Case.HasField) << Case.USize << "x" << Case.VSize;
    }
}

TEST_F(FWaterTextureTest, InitToANewSizeRemakesTheFields)
{
    UWaveTexture* Wave = MakeWave(16);
    Wave->Init(64, 64);
    Wave->PostLoad();
    Wave->AddDrop(20, 20); // the sanitizer build catches a step past the old, smaller buffer
    Wave->NextFrame();
    Wave->NextFrame();
    EXPECT_EQ(Wave->SourceFields[64 * 32 - 1], 128);
}

TEST_F(FWaterTextureTest, DuplicatesAndSavesNeverShareTheFields)
{
    // A template without mips, as the texture's own chains are not what is checked here.
    auto* Template = static_cast<UWaveTexture*>(Make(UWaveTexture::StaticClass(), "Template"));
    Template->USize = Template->VSize = 16;
    Template->PostLoad();
    ASSERT_NE(Template->SourceFields, nullptr);
    auto* Copy = static_cast<UWaveTexture*>(
        UObject::ConstructObject(UWaveTexture::StaticClass(), TestPackage, FName("Copy"), 0, Template, GError));
    EXPECT_EQ(Copy->SourceFields, nullptr);

    UWaveTexture* Wave = MakeWave(16);
    uint8_t* Fields = Wave->SourceFields;
    FObjectArchive Archive;
    Wave->Serialize(Archive);
    EXPECT_EQ(Wave->SourceFields, Fields);
    const auto Slot = std::search(Archive.Bytes.begin(), Archive.Bytes.end(), reinterpret_cast<uint8_t*>(&Fields),
                                  reinterpret_cast<uint8_t*>(&Fields) + sizeof(Fields));
    EXPECT_EQ(Slot, Archive.Bytes.end()) << "the pointer was written out";
}

class FWetTextureTest : public FWaterTextureTest
{
protected:
    UTexture* MakeSource(const char* Name, int32_t Size)
    {
        auto* Source = static_cast<UTexture*>(Make(UTexture::StaticClass(), Name));
        Source->Init(Size, Size);
        for (int32_t i = 0; i < Size * Size; i++)
            Source->Mips(0).Data(i) = static_cast<uint8_t>(i * 7);
        return Source;
    }
};

TEST_F(FWetTextureTest, SlopeTableIsASignedShift)
{
    auto* Wet = MakeTexture<UWetTexture>("Wet", 16, 16);
    EXPECT_EQ(static_cast<int8_t>(Wet->SlopeTable[0]), -127);
    EXPECT_EQ(Wet->SlopeTable[511], 0);
    EXPECT_EQ(Wet->SlopeTable[512], 0);
    EXPECT_EQ(Wet->SlopeTable[515], 1);
    EXPECT_EQ(Wet->SlopeTable[1023], 127);
}

TEST_F(FWetTextureTest, CalmWaterShowsTheSourceUnshifted)
{
    auto* Wet = MakeTexture<UWetTexture>("Wet", 16, 16);
    Wet->NextFrame(); // without a source: nothing
    EXPECT_EQ(Wet->FrameCount, 0);
    UTexture* Source = MakeSource("Source", 16);
    Wet->SourceTexture = Source;
    Wet->PostLoad();
    Wet->NextFrame();
    EXPECT_EQ(Frame(Wet), Frame(Source));
}

TEST_F(FWetTextureTest, ASmallerSourceIsEnlargedALargerOneDropped)
{
    auto* Wet = MakeTexture<UWetTexture>("Wet", 64, 64);
    UTexture* Small = MakeSource("Small", 32);
    Wet->SourceTexture = Small;
    Wet->PostLoad();
    ASSERT_NE(Wet->LocalSourceBitmap, nullptr);
    EXPECT_EQ(Wet->LocalSourceBitmap[0], Small->Mips(0).Data(0));
    EXPECT_EQ(Wet->LocalSourceBitmap[64 + 1], Small->Mips(0).Data(0));
    EXPECT_EQ(Wet->LocalSourceBitmap[2 * 64 + 2], Small->Mips(0).Data(32 + 1));
    Wet->SourceTexture = MakeSource("Large", 128);
    Wet->PostLoad();
    EXPECT_EQ(Wet->SourceTexture, nullptr);
}

// Stored sizes escape the load's limit when the procedural flag is not stored: a texel count
// past 2^31 must neither pass for one a source holds nor size the enlarged source (the sanitizer
// build catches the wrapped products and the writes past a small enlarged source).
TEST_F(FWetTextureTest, SizesPastTheProceduralLimitEnlargeNothing)
{
    const struct
    {
        const char* Name;
        int32_t WetSize, SourceUSize, SourceVSize;
        bool SourceKept;
    } Cases[] = {
        {"WetOfWrappingSizes", 1 << 16, 16, 16, true}, // the source holds its texels; nothing to enlarge it into
        {"SourceOfWrappingSizes", 64, 256, 1 << 23, false}, // no mip holds 256 x 2^23 texels
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        auto* Wet = MakeTexture<UWetTexture>(Case.Name, 64, 64);
        UTexture* Source = MakeSource((std::string(Case.Name) + "Source").c_str(), 16);
        Wet->USize = Wet->VSize = Case.WetSize;
        Source->USize = Case.SourceUSize;
        Source->VSize = Case.SourceVSize;
        Wet->SourceTexture = Source;
        Wet->PostLoad();
        EXPECT_EQ(Wet->LocalSourceBitmap, nullptr);
        EXPECT_EQ(Wet->SourceTexture != nullptr, Case.SourceKept);
    }
}
}
