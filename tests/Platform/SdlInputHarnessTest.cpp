// Keys typed while the harness records land in its recording; the main loop's replay of it
// feeds the engine the same keys while live ones are refused.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "SdlInputSupport.h"
#include "VoTestHarness.h"

namespace
{
std::vector<std::string> FileLines(const char* Path)
{
    std::vector<std::string> Lines;
    std::ifstream File(Path, std::ios::binary);
    for (std::string Line; std::getline(File, Line);)
        Lines.push_back(Line);
    return Lines;
}

// Two frames of typing: the key labelled A with its text, then escape.
void Type(UWindowsViewport* Viewport, int32_t Frame)
{
    if (Frame == 1)
    {
        PushKey(Viewport, true, SDL_SCANCODE_A);
        PushText(Viewport, "a");
        PushKey(Viewport, false, SDL_SCANCODE_A);
    }
    else
        PushKey(Viewport, true, SDL_SCANCODE_ESCAPE);
}

const FInputCalls TYPED[2] = {{"Input 65 1 0", "Key 97", "Input 65 3 0"}, {"Input 27 1 0", "Key 27"}};
}

SDL_CLIENT_TEST(SdlInputHarness, TypedKeysAreRecordedAndReplayedInPlaceOfLiveOnes, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    GTestHarness.ParseOptions("-HARNESSRECORD=Typing.rec");
    ASSERT_TRUE(GTestHarness.bRecording);
    for (int32_t Frame = 1; Frame <= 2; Frame++)
    {
        GTestHarness.Step();
        Type(Viewport, Frame);
        EXPECT_EQ(PumpedInput(Scene), TYPED[Frame - 1]) << "recording passes live input on";
    }
    GTestHarness.Stop();
    EXPECT_EQ(FileLines("Typing.rec"),
              (std::vector<std::string>{"VX3HARNESS 1\r", "rate 30\r", "seed 1\r", "e 1 P I 65 1 00000000\r",
                                        "e 1 P K 97 0 00000000\r", "e 1 P I 65 3 00000000\r",
                                        "e 2 P I 27 1 00000000\r", "e 2 P K 27 0 00000000\r", "end 2\r"}));

    GTestHarness.bRecording = GTestHarness.bActive = 0;
    GTestHarness.Frame = 0;
    GTestHarness.ParseOptions("-HARNESSREPLAY=Typing.rec");
    ASSERT_TRUE(GTestHarness.bReplaying);
    // The main loop's replay: to the engine's client's first viewport.
    Scene.Engine.Object->Client = Scene.Client;
    for (int32_t Frame = 1; Frame <= 2; Frame++)
    {
        GTestHarness.Step();
        PushKey(Viewport, true, SDL_SCANCODE_B);
        PushText(Viewport, "live");
        EXPECT_EQ(PumpedInput(Scene), FInputCalls{}) << "live input during the replay";
        GTestHarness.ReplayFrame(Scene.Engine.Object);
        EXPECT_EQ(Scene.Recorded().TakeInput(), TYPED[Frame - 1]) << "frame " << Frame;
    }
    GTestHarness.bReplaying = GTestHarness.bActive = 0;
    Scene.Engine.Object->Client = nullptr;
}
