// The wave and wet textures' frames, each checked byte for byte against a model in python3
// (tests/tools/water_oracle.py) that recomputes them from the same inputs: the drops placed, the
// fixed seed of the shared random source, the frames run. The fire frames are compared with a
// checked-in list of sha1sums, which shows only that a frame changed; TARVEX_WRITE_GOLDEN=1
// writes the list afresh instead (after a deliberate change).
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "../Engine/ToolSupport.h"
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

    // What the model printed for the words: one line of hex per frame.
    static std::string RunModel(const char* Script, const std::string& Words)
    {
        std::string Printed;
        EXPECT_EQ(RunTool(Script, Words, &Printed), "") << Words;
        return Printed;
    }

    // Runs the texture's next frames, each of which must be the model's next line.
    static void ExpectFramesOfModel(std::istream& Model, UTexture* Texture, int32_t Frames)
    {
        for (int32_t Frame = 1; Frame <= Frames; Frame++)
        {
            Texture->NextFrame();
            std::string Expected;
            ASSERT_TRUE(std::getline(Model, Expected)) << "the model stopped before frame " << Frame;
            ASSERT_EQ(Hex(Texture->Mips(0).Data), Expected) << Texture->GetName() << ", frame " << Frame;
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

// Wave drops of every type, one of them circling the other way, against the model.
TEST_F(FGoldenFrameTest, WaveFramesMatchTheModel)
{
    auto* Wave = MakeTexture<UWaveTexture>("Wave", 64, 64);
    std::string Words = "wave 64 1";
    for (uint8_t Type = 1; Type <= 19; Type++)
    {
        Wave->DropType = Type;
        Wave->AddDrop(3 * Type, 2 * Type + 5);
        Words += " DropType=" + std::to_string(Type) + " drop:" + std::to_string(3 * Type) + ":" +
                 std::to_string(2 * Type + 5);
    }
    Wave->DropType = 6;
    Wave->DropSpeed = 200;
    Wave->AddDrop(40, 40);
    Words += " DropType=6 DropSpeed=200 drop:40:40";
    // Drops placed between frames see the frame count and the random source as they are then.
    std::istringstream Model(RunModel("water_oracle.py", Words + " frames:30 DropType=19 drop:10:12 DropType=7"
                                                                 " DropSpeed=20 drop:50:30 DropType=16 DropSize=200"
                                                                 " DropDepth=30 drop:20:50 frames:60"));
    ExpectFramesOfModel(Model, Wave, 30);
    Wave->DropType = 19;
    Wave->AddDrop(10, 12);
    Wave->DropType = 7;
    Wave->DropSpeed = 20;
    Wave->AddDrop(50, 30);
    Wave->DropType = 16;
    Wave->DropSize = 200;
    Wave->DropDepth = 30;
    Wave->AddDrop(20, 50);
    ExpectFramesOfModel(Model, Wave, 60);
}

// A wet texture refracting a picture through eight drops, against the model.
TEST_F(FGoldenFrameTest, WetFramesMatchTheModel)
{
    auto* Wet = MakeTexture<UWetTexture>("Wet", 64, 64);
    Wet->SourceTexture = MakePicture("Source", 64, 5);
    Wet->PostLoad();
    std::string Words = "wet 64 1 source:5";
    for (int32_t i = 0; i < 8; i++)
    {
        Wet->AddDrop(8 * i, 5 * i);
        Words += " drop:" + std::to_string(8 * i) + ":" + std::to_string(5 * i);
    }
    std::istringstream Model(RunModel("water_oracle.py", Words + " frames:60"));
    ExpectFramesOfModel(Model, Wet, 60);
}
}
