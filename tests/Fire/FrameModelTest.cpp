// The fire, wave and wet textures' frames, each checked byte for byte against a model in python3
// (tests/tools/fire_oracle.py and water_oracle.py) that recomputes them from the description of
// the textures and the same inputs: the sparks or drops placed, the pen's strokes, the fixed seed
// of the shared random source, the frames run.
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "../Engine/ToolSupport.h"
#include "FireTestSupport.h"

namespace
{
class FFrameModelTest : public FFireTest
{
protected:
    // What the model printed for the words: one line of hex per frame.
    static std::string RunModel(const char* Script, const std::string& Words)
    {
        std::string Printed;
        EXPECT_EQ(RunTool(Script, Words, &Printed), "") << Words;
        return Printed;
    }

    // Does to the texture what the words ask of the model (a byte property NAME=VALUE, an
    // operation OP:ARG:..., frames:N), each frame checked against the model's next line. The
    // operation's arguments go to Operate; the byte properties are found in Bytes by name.
    template<class T>
    static void RunWords(const char* Script, const std::string& Head, const std::string& Words, T* Texture,
                         const std::map<std::string, uint8_t T::*>& Bytes,
                         const std::function<void(const std::string&, const std::vector<int32_t>&)>& Operate)
    {
        std::istringstream Model(RunModel(Script, Head + " " + Words));
        std::istringstream Each(Words);
        std::string Word;
        while (Each >> Word)
        {
            if (const size_t Equals = Word.find('='); Equals != std::string::npos)
            {
                Texture->*Bytes.at(Word.substr(0, Equals)) = static_cast<uint8_t>(std::stoi(Word.substr(Equals + 1)));
                continue;
            }
            std::istringstream Parts(Word);
            std::string Op, Part;
            std::getline(Parts, Op, ':');
            std::vector<int32_t> Arguments;
            while (std::getline(Parts, Part, ':'))
                Arguments.push_back(std::stoi(Part));
            if (Op == "frames")
                ExpectFramesOfModel(Model, Texture, Arguments.at(0));
            else
                Operate(Op, Arguments);
            if (::testing::Test::HasFatalFailure())
                return;
        }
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

    // A name not used before in the test, for the textures a table of cases makes.
    std::string Unique(const char* Name) { return Name + std::to_string(Made++); }
    int32_t Made = 0;

    UTexture* MakePicture(const char* Name, int32_t Size, uint8_t Multiplier)
    {
        auto* Picture = static_cast<UTexture*>(Make(UTexture::StaticClass(), Name));
        Picture->Init(Size, Size);
        for (int32_t i = 0; i < Size * Size; i++)
            Picture->Mips(0).Data(i) = static_cast<uint8_t>(i * Multiplier + i / Size);
        return Picture;
    }

    // The fire texture's byte properties the runs set, and its operations.
    void RunFire(const std::string& Words)
    {
        auto* Fire = MakeTexture<UFireTexture>(Unique("Fire").c_str(), 64, 64);
        const std::map<std::string, uint8_t UFireTexture::*> Bytes = {
            {"SparkType", &UFireTexture::SparkType}, {"FireFlags", &UFireTexture::FireFlags},
            {"HeatRetention", &UFireTexture::HeatRetention},
            {"PenHeat", &UFireTexture::PenHeat},     {"PenSize", &UFireTexture::PenSize},
            {"PenSize2", &UFireTexture::PenSize2},   {"PenArea", &UFireTexture::PenArea},
            {"PenRate", &UFireTexture::PenRate},     {"PenPhase", &UFireTexture::PenPhase},
            {"PenDriftX", &UFireTexture::PenDriftX}, {"PenDriftY", &UFireTexture::PenDriftY},
            {"PenCopies", &UFireTexture::PenCopies}};
        RunWords("fire_oracle.py", "64 1", Words, Fire, Bytes,
                 [Fire](const std::string& Op, const std::vector<int32_t>& Arguments) {
                     if (Op == "spark")
                         Fire->AddSpark(Arguments.at(0), Arguments.at(1));
                     else if (Op == "load")
                         Fire->PostLoad();
                     else
                         Fire->PaintSparks(Arguments.at(0), Arguments.at(1), Arguments.at(2));
                 });
    }

    // The water textures' byte properties the runs set, and their operations.
    void RunWater(UWaterTexture* Water, const std::string& Head, const std::string& Words)
    {
        const std::map<std::string, uint8_t UWaterTexture::*> Bytes = {
            {"DropType", &UWaterTexture::DropType},   {"DropSpeed", &UWaterTexture::DropSpeed},
            {"DropPhase", &UWaterTexture::DropPhase}, {"DropSize", &UWaterTexture::DropSize},
            {"DropDepth", &UWaterTexture::DropDepth}};
        RunWords("water_oracle.py", Head, Words, Water, Bytes,
                 [this, Water](const std::string& Op, const std::vector<int32_t>& Arguments) {
                     if (Op == "drop")
                         return Water->AddDrop(Arguments.at(0), Arguments.at(1));
                     auto* Wet = static_cast<UWetTexture*>(Water);
                     const int32_t Size = Arguments.size() > 1 ? Arguments[1] : Wet->USize;
                     const auto Multiplier = static_cast<uint8_t>(Arguments.at(0));
                     Wet->SourceTexture = MakePicture(Unique("Source").c_str(), Size, Multiplier);
                     Wet->PostLoad();
                 });
    }
};

// One spark of every type the pen places and a lightning line drawn with the pen, rising one row
// a frame and then two.
TEST_F(FFrameModelTest, FireFramesMatchTheModel)
{
    std::string Words;
    for (int32_t Type = 0; Type <= 30; Type++)
        Words += " SparkType=" + std::to_string(Type) + " spark:" + std::to_string(2 * Type) + ":" +
                 std::to_string(40 + Type % 16);
    RunFire(Words + " SparkType=23 paint:10:10:1 paint:30:20:0 paint:30:20:1 paint:30:20:0 frames:60 FireFlags=1"
                    " frames:60");
}

// Each type the pen places, alone in a corner and in the middle, for long enough that its
// children live and die; the last frames rise two rows at a time.
TEST_F(FFrameModelTest, EachSparkTypeAloneMatchesTheModel)
{
    for (int32_t Type = 0; Type <= 30; Type++)
    {
        SCOPED_TRACE("spark type " + std::to_string(Type));
        RestartRandom(1);
        RunFire("SparkType=" + std::to_string(Type) + " spark:20:30 spark:63:0 frames:40 FireFlags=1 frames:20");
        if (HasFatalFailure())
            return;
    }
}

// The pen: lightning lines of both kinds drawn from a press to a later point (and a press and
// release in place, which draws nothing), lines of sparks dragged with the left button, swinging
// sparks with their companions, the right button erasing what lies near it, and a heat kept
// longer after a load.
TEST_F(FFrameModelTest, PenStrokesMatchTheModel)
{
    RunFire("SparkType=23 paint:10:10:1 paint:40:50:1 paint:40:50:0 paint:0:0:0 paint:50:5:1 paint:5:40:1"
            " paint:5:40:0 paint:20:20:1 paint:20:20:0 SparkType=24 paint:60:60:1 paint:2:50:1 paint:2:50:0"
            " SparkType=1 paint:5:5:1 paint:40:20:1 paint:30:60:1 paint:30:60:0 SparkType=2 paint:50:50:1"
            " paint:10:45:1 paint:10:45:0 PenCopies=2 SparkType=9 paint:30:30:1 paint:20:30:1 paint:20:30:0"
            " PenCopies=3 SparkType=10 paint:10:10:1 paint:40:10:1 paint:40:10:0 PenCopies=4 SparkType=9"
            " spark:50:50 frames:30 paint:30:60:2 paint:20:30:2 paint:20:30:0 frames:30 HeatRetention=250 load"
            " frames:30");
}

// Wave drops of every type, two of them circling the other way, some placed between frames (so
// that the frame count and the random draws at placement count too).
TEST_F(FFrameModelTest, WaveFramesMatchTheModel)
{
    std::string Words;
    for (int32_t Type = 1; Type <= 19; Type++)
        Words += " DropType=" + std::to_string(Type) + " drop:" + std::to_string(3 * Type) + ":" +
                 std::to_string(2 * Type + 5);
    RunWater(MakeTexture<UWaveTexture>("Wave", 64, 64), "wave 64 1",
             Words + " DropType=6 DropSpeed=200 drop:40:40 frames:30 DropType=19 drop:10:12 DropType=7 DropSpeed=20"
                     " drop:50:30 DropType=16 DropSize=200 DropDepth=30 drop:20:50 DropType=7 DropSpeed=150 drop:60:2"
                     " DropType=0 drop:33:44 frames:60");
}

// A wet texture refracting a picture through eight drops: a picture of its own size, and one a
// quarter as wide that it enlarges.
TEST_F(FFrameModelTest, WetFramesMatchTheModel)
{
    std::string Drops;
    for (int32_t i = 0; i < 8; i++)
        Drops += " drop:" + std::to_string(8 * i) + ":" + std::to_string(5 * i);
    for (const char* Source : {"source:5", "source:7:16"})
    {
        SCOPED_TRACE(Source);
        RestartRandom(1);
        RunWater(MakeTexture<UWetTexture>(Unique("Wet").c_str(), 64, 64), "wet 64 1", Source + Drops + " frames:60");
    }
}
}
