// The hardware base's console commands and its read-back of the last frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Base/VoGammaTable.h"
#include "Base/VoResolutions.h"
#include "HardwareSceneSupport.h"
#include "VoTestHarness.h"

namespace
{
// Commands are sent through Exec to a started backend and their answers collected by an output
// device that keeps each write as a separate string, while pixels are read back into buffers
// filled beforehand with a marker byte. The resolution list and the gamma table are also tested on
// their own, without a backend, and the table is compared with one that an external Python process
// computes. Options and global flags that a test sets by hand are put back where later steps or
// the shutdown could see them.
std::string Joined(const std::vector<FResolution>& Sizes)
{
    std::string Text;
    for (const FResolution& Size : Sizes)
        Text += (Text.empty() ? "" : " ") + std::to_string(Size.X) + "x" + std::to_string(Size.Y);
    return Text;
}

// What python3 computes for the gamma of a brightness: floor(255 (i/255)^(1/g) + 0.5).
std::vector<int> PythonGammaTable(double Brightness)
{
    // The brightness goes in as decimal text and is multiplied by 2.5 in Python, so the exponent
    // is worked out independently of the C++ code.
    const std::string Command =
        std::string(TARVEX_NUMPY_PYTHON) + " -c \"import math; g = " + std::to_string(Brightness) +
        " * 2.5; print(' '.join(str(max(0, min(255, math.floor(255 * (i / 255) ** (1 / g) + 0.5)))) "
        "for i in range(256)))\"";
    std::vector<int> Table;
    // If the pipe can't be opened or the command prints nothing, the table stays short, and the
    // caller's check for 256 entries reports it.
    if (FILE* Pipe = popen(Command.c_str(), "r"))
    {
        int Value = 0;
        while (std::fscanf(Pipe, "%d", &Value) == 1)
            Table.push_back(Value);
        pclose(Pipe);
    }
    return Table;
}
}

// The sizes that fit the desktop, without the desktop's own entry, then the desktop.
TEST(HardwareExec, GetResListsTheSizesThatFitTheDesktop)
{
    // 1920x1080 appears once, at the end, because the desktop's own entry is left out of the sizes
    // before it.
    EXPECT_EQ(Joined(OfferedResolutions({1920, 1080})),
              "640x480 800x600 1024x768 1280x720 1280x960 1280x1024 1366x768 1600x900 1920x1080");
    EXPECT_EQ(Joined(OfferedResolutions({600, 400})), "600x400");
    // Both dimensions have to fit: 1280x1024 is missing because 1024 is more than 1000, though its
    // width would do.
    EXPECT_EQ(Joined(OfferedResolutions({1600, 1000})),
              "640x480 800x600 1024x768 1280x720 1280x960 1366x768 1600x900 1600x1000");
    EXPECT_EQ(OfferedResolutions({3840, 2160}).size(), 15u);
    EXPECT_EQ(OfferedResolutions({7680, 4320}).size(), 16u);
}

// GetRes answers one line through one write a size, ending with the window's desktop; RTDEBUG
// says that tracing is off, or chooses a view by its word, or explains the words.
HARDWARE_TEST(HardwareExec, CommandsAnswerInFrontOfTheDevicesOwn)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    FKeepingDevice Out;
    EXPECT_TRUE(Device->Exec("getres", Out));
    // The desktop size depends on the video driver, so the expected list is built from what SDL
    // reports for this window.
    const SDL_DisplayMode* Mode = SDL_GetDesktopDisplayMode(SDL_GetDisplayForWindow(Started.Viewport.Window));
    ASSERT_NE(Mode, nullptr);
    std::string Line;
    for (const std::string& Text : Out.Texts)
        Line += Text;
    EXPECT_EQ(Line, Joined(OfferedResolutions({Mode->w, Mode->h})));
    EXPECT_EQ(Out.Texts.size(), OfferedResolutions({Mode->w, Mode->h}).size());

    Out.Texts.clear();
    EXPECT_TRUE(Device->Exec("GetDetailTextures", Out));
    EXPECT_EQ(Out.Texts, (std::vector<std::string>{"0"}));
    // Starting with the letters of GetRes is not enough; the command has to match as a whole word.
    EXPECT_FALSE(Device->Exec("GetResolution", Out));
    EXPECT_FALSE(Device->Exec("Nothing", Out));

    Out.Texts.clear();
    EXPECT_TRUE(Device->Exec("RTDEBUG BVH", Out));
    EXPECT_EQ(Out.Texts, (std::vector<std::string>{"RTDEBUG: ray-traced shadows are off"}));
    EXPECT_EQ(Device->TraceView, 0);
    // Set by hand to reach the answers given while tracing is active, and cleared again before the
    // fixture shuts the device down.
    Device->TracedActive = 1;
    const char* const Help = "RTDEBUG: OFF; SHADOW for what the shadows take off the light maps; LIGHTS for how "
                             "many lights a pixel traces; BVH for what the eye's rays hit; AO for the ambient "
                             "occlusion alone";
    // The rows depend on their order, since the view carries over. SHADOWS is not a known word, so
    // it brings the help and leaves view 3, which a bare RTDEBUG then reports. Case makes no
    // difference.
    const struct
    {
        const char* Command;
        const char* Answer;
        int32_t View;
    } Cases[] = {
        {"RTDEBUG bvh", "RTDEBUG BVH", 3}, {"RTDEBUG shadows", Help, 3}, {"RTDEBUG", "RTDEBUG BVH", 3},
        {"rtdebug Ao", "RTDEBUG AO", 4},   {"RTDEBUG LIGHTS", "RTDEBUG LIGHTS", 2},
        {"RTDEBUG off", "RTDEBUG OFF", 0},
    };
    for (const auto& Case : Cases)
    {
        Out.Texts.clear();
        EXPECT_TRUE(Device->Exec(Case.Command, Out));
        EXPECT_EQ(Out.Texts, (std::vector<std::string>{Case.Answer})) << Case.Command;
        EXPECT_EQ(Device->TraceView, Case.View) << Case.Command;
    }
    Device->TracedActive = 0;
}

// The gamma table is the present pass's, 2.5 x brightness, as python3 computes it.
TEST(HardwareExec, TheGammaTableIsThePresentPasss)
{
    for (double Brightness : {0.5, 0.8, 1.0})
    {
        uint8_t Table[256];
        // The three brightnesses give gammas of 1.25, 2 and 2.5.
        BuildGammaTable(float(Brightness * 2.5), Table);
        const std::vector<int> Want = PythonGammaTable(Brightness);
        ASSERT_EQ(Want.size(), 256u) << "python3 is needed (scripts/setup installs it)";
        EXPECT_EQ(std::vector<int>(Table, Table + 256), Want) << Brightness;
    }
}

// The frame with alpha 0 and its colours bent by the gamma (raw under the harness); black
// during a frame, before the first presented one, and beyond the frame.
HARDWARE_TEST(HardwareExec, ReadPixelsReadsThePresentedFrame)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    UViewport* Viewport = Started.Viewport.Scene.Viewport;
    Device->ReadBackPixel = 0x7F804020; // bytes 20 40 80 7F: blue, green, red, alpha
    Device->Gamma = 2.0f;
    uint8_t Table[256];
    // With a gamma of 2, byte 0x40 becomes 255 * sqrt(64 / 255) + 0.5 = 128.2, so 128.
    BuildGammaTable(2.0f, Table);
    // The filler 0xEE is neither black nor a frame colour, so pixels that ReadPixels leaves
    // unwritten show up.
    std::vector<uint8_t> Pixels(size_t(640) * 480 * 4, 0xEE);
    Device->ReadPixels(reinterpret_cast<FColor*>(Pixels.data()));
    EXPECT_EQ(Pixels, std::vector<uint8_t>(Pixels.size(), 0)) << "nothing presented yet";

    Started.Lock();
    Device->ReadPixels(reinterpret_cast<FColor*>(Pixels.data()));
    EXPECT_EQ(Pixels, std::vector<uint8_t>(Pixels.size(), 0)) << "during a frame";
    Device->Unlock(1);
    Device->ReadPixels(reinterpret_cast<FColor*>(Pixels.data()));
    const std::vector<uint8_t> Bent = {Table[0x20], Table[0x40], Table[0x80], 0};
    EXPECT_EQ(std::vector<uint8_t>(Pixels.begin(), Pixels.begin() + 4), Bent);
    EXPECT_EQ(std::vector<uint8_t>(Pixels.end() - 4, Pixels.end()), Bent);

    // The flag is global, so it is raised for this one call only; the larger read below expects
    // bent colours again.
    GTestHarness.bActive = 1;
    Device->ReadPixels(reinterpret_cast<FColor*>(Pixels.data()));
    GTestHarness.bActive = 0;
    EXPECT_EQ(std::vector<uint8_t>(Pixels.begin(), Pixels.begin() + 4), (std::vector<uint8_t>{0x20, 0x40, 0x80, 0}));

    // Only the viewport grows, while the frame stays 640 x 480. The caller's rows are now 642
    // pixels wide, so copying with the frame's width would slant the picture.
    Viewport->SizeX = 642;
    Viewport->SizeY = 481;
    std::vector<uint8_t> Larger(size_t(642) * 481 * 4, 0xEE);
    Device->ReadPixels(reinterpret_cast<FColor*>(Larger.data()));
    // The samples lie on both sides of each border: 639 and 479 are the last column and row of the
    // frame, 640 and 480 the first beyond it.
    for (int32_t y : {0, 479, 480})
    {
        for (int32_t x : {0, 639, 640, 641})
        {
            const size_t At = (size_t(y) * 642 + size_t(x)) * 4;
            const std::vector<uint8_t> Got(Larger.begin() + At, Larger.begin() + At + 4);
            EXPECT_EQ(Got, (x < 640 && y < 480) ? Bent : std::vector<uint8_t>(4, 0)) << x << "," << y;
        }
    }
    Viewport->SizeX = 640;
    Viewport->SizeY = 480;
}
