// The fire, wave and wet textures from a fixed seed give the same frames run after run: the
// sha1sum of chosen frames is compared with the checked-in list. TARVEX_WRITE_GOLDEN=1 writes the
// list afresh instead (after a deliberate change of the computation). The list only shows that
// a frame changed, never that it is right; the ice texture's frames are checked against a model
// computed independently (IceTextureTest).
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "FireTestSupport.h"

namespace
{
const char* const GoldenFile = TARVEX_FIRE_TEST_DIR "/GoldenFrames.txt";
constexpr int32_t CHECKED_FRAMES[] = {1, 10, 60};

class FGoldenFrameTest : public FFireTest
{
protected:
    void TearDown() override
    {
        if (std::getenv("TARVEX_WRITE_GOLDEN"))
        {
            std::ofstream Out(GoldenFile);
            for (const auto& [Name, Sum] : Sums)
                Out << Name << " " << Sum << "\n";
        }
        FFireTest::TearDown();
    }

    // Runs the texture's frames and checks the chosen ones against the list.
    void Check(const char* Kind, UTexture* Texture)
    {
        std::map<std::string, std::string> Golden;
        std::ifstream In(GoldenFile);
        std::string Name, Sum;
        while (In >> Name >> Sum)
            Golden[Name] = Sum;
        for (int32_t Frame = 1; Frame <= CHECKED_FRAMES[std::size(CHECKED_FRAMES) - 1]; Frame++)
        {
            Texture->NextFrame();
            if (std::find(std::begin(CHECKED_FRAMES), std::end(CHECKED_FRAMES), Frame) == std::end(CHECKED_FRAMES))
                continue;
            const std::string Key = std::string(Kind) + "." + std::to_string(Frame);
            Sums[Key] = Sha1(FFireTest::Frame(Texture));
            if (!std::getenv("TARVEX_WRITE_GOLDEN"))
            {
                EXPECT_EQ(Sums[Key], Golden[Key]) << Key;
            }
        }
    }

    UTexture* MakePicture(const char* Name, int32_t Size, uint8_t Multiplier)
    {
        auto* Picture = static_cast<UTexture*>(Make(UTexture::StaticClass(), Name));
        Picture->Init(Size, Size);
        for (int32_t i = 0; i < Size * Size; i++)
            Picture->Mips(0).Data(i) = static_cast<uint8_t>(i * Multiplier + i / Size);
        return Picture;
    }

    static std::map<std::string, std::string> Sums;
};
std::map<std::string, std::string> FGoldenFrameTest::Sums;

TEST_F(FGoldenFrameTest, Fire)
{
    auto* Fire = MakeTexture<UFireTexture>("Fire", 64, 64);
    // One spark of every placed type, set down with the pen.
    for (uint8_t Type = 0; Type <= 30; Type++)
    {
        Fire->SparkType = Type;
        Fire->AddSpark(2 * Type, 40 + Type % 16);
    }
    Fire->SparkType = 23;
    Fire->PaintSparks(10, 10, 1);
    Fire->PaintSparks(30, 20, 0);
    Fire->PaintSparks(30, 20, 1);
    Fire->PaintSparks(30, 20, 0);
    Check("fire", Fire);
    Fire->FireFlags = 1;
    Check("fire-two-rows", Fire);
}

TEST_F(FGoldenFrameTest, Wave)
{
    auto* Wave = MakeTexture<UWaveTexture>("Wave", 64, 64);
    for (uint8_t Type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19})
    {
        Wave->DropType = Type;
        Wave->AddDrop(3 * Type, 2 * Type + 5);
    }
    Wave->DropType = 6;
    Wave->DropSpeed = 200;
    Wave->AddDrop(40, 40);
    Check("wave", Wave);
}

TEST_F(FGoldenFrameTest, Wet)
{
    auto* Wet = MakeTexture<UWetTexture>("Wet", 64, 64);
    Wet->SourceTexture = MakePicture("Source", 64, 5);
    Wet->PostLoad();
    for (int32_t i = 0; i < 8; i++)
        Wet->AddDrop(8 * i, 5 * i);
    Check("wet", Wet);
}
}
