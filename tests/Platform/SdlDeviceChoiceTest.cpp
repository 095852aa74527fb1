// The render device choice of a new window: the configured devices, the fallbacks and the end
// when none starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdlSceneSupport.h"
#include "VoLocalizedText.h"

namespace
{
struct FChoiceCase
{
    const char* Name;
    const char* GameDevice;
    const char* WindowedDevice;
    const char* Settings;
    const char* CmdLine;
    std::vector<std::string> Starts;   // GTestDeviceStarts
    std::vector<std::string> Tryings;  // the "Trying %s" lines
    int32_t Failed3D;                  // lines of the localised text
};

const std::vector<FChoiceCase>& ChoiceCases()
{
    static const std::vector<FChoiceCase> Cases = {
        {"the game device starts windowed", STARTING_DEVICE, REFUSING_DEVICE, "", "Tarvex",
         {"TestRenderDevice 640 480 4 0"}, {}, 0},
        {"nohard skips the game device", REFUSING_DEVICE, STARTING_DEVICE, "", "Tarvex -nohard",
         {"TestRenderDevice 640 480 4 0"}, {}, 0},
        {"full screen at start", STARTING_DEVICE, REFUSING_DEVICE, "StartupFullscreen=True\r\n", "Tarvex",
         {"TestRenderDevice 800 600 4 1"}, {}, 0},
        {"full screen falls back to the windowed device in full screen, then windowed", REFUSING_DEVICE,
         REFUSING_DEVICE, "StartupFullscreen=True\r\n", "Tarvex",
         {"TestRefusingRenderDevice 800 600 4 1", "TestRefusingRenderDevice 800 600 4 1",
          "TestRefusingRenderDevice 640 480 4 0"},
         {"Trying D3D12Drv.D3D12RenderDevice", "Trying VulkanDrv.VulkanRenderDevice"}, 3},
        {"a failed game device gives the windowed one", REFUSING_DEVICE, STARTING_DEVICE, "", "Tarvex",
         {"TestRefusingRenderDevice 640 480 4 0", "TestRenderDevice 640 480 4 0"}, {}, 1},
        {"the fallback equal to the windowed device is skipped", REFUSING_DEVICE, "vulkandrv.vulkanrenderdevice", "",
         "Tarvex", {"TestRefusingRenderDevice 640 480 4 0"}, {"Trying D3D12Drv.D3D12RenderDevice"}, 1},
    };
    return Cases;
}

// The case's window opened over its ini: the devices started, the "Trying" lines, the failure
// texts, and the device it ends with or the fatal error when none starts (the fallbacks are no
// classes of this build, so the chain goes on past them to its end).
void CheckChoice(size_t Index)
{
    const FChoiceCase& Case = ChoiceCases()[Index];
    SCOPED_TRACE(Case.Name);
    RunInFreshProcess([&Case] {
        setenv("SDL_VIDEO_DRIVER", "dummy", 0);
        FFixtureGame Game("Game", SdlIni(Case.GameDevice, Case.WindowedDevice, Case.Settings), Case.CmdLine);
        ASSERT_EQ(Game.Load("Engine"), "");
        ASSERT_EQ(Game.Load("ZivAru"), "");
        WriteLocalisation(Game);
        FSdlScene Scene;
        UWindowsViewport* Viewport = Scene.AddViewport("Viewport", false);
        GTestDeviceStarts.clear();
        TakeLog();
        const std::string Fatal = FatalErrorOf([&] { Viewport->OpenWindow(nullptr, 0, -1, -1, -1, -1); });
        const std::vector<std::string> Texts = TakeLog();
        EXPECT_EQ(GTestDeviceStarts, Case.Starts);
        std::vector<std::string> Tryings;
        int32_t Failed3D = 0;
        for (const std::string& Text : Texts)
        {
            if (Text.starts_with("Trying "))
                Tryings.push_back(Text);
            Failed3D += Text == LocalizeError("Failed3D", "ZivAru");
        }
        EXPECT_EQ(Tryings, Case.Tryings);
        EXPECT_EQ(Failed3D, Case.Failed3D) << testing::PrintToString(Texts);
        if (!Case.Starts.back().starts_with("TestRefusing"))
        {
            EXPECT_EQ(Fatal, "");
            ASSERT_TRUE(Viewport->RenDev);
            EXPECT_STREQ(Viewport->RenDev->GetClass()->GetName(), "TestRenderDevice");
            EXPECT_TRUE(GRenderDevice == Viewport->RenDev);
        }
        else
            EXPECT_EQ(Fatal, "Could not start the render device. The game needs a graphics driver with Vulkan "
                             "1.3 or Direct3D 12; " +
                                 std::string(GPackage) + ".log says more.");
    });
}
}

TEST(SdlDeviceChoice, TheGameDeviceStartsWindowed) { CheckChoice(0); }
TEST(SdlDeviceChoice, NoHardSkipsTheGameDevice) { CheckChoice(1); }
TEST(SdlDeviceChoice, StartupFullscreenStartsFullScreen) { CheckChoice(2); }
TEST(SdlDeviceChoice, NothingLeftIsFatalAfterTheFallbacks) { CheckChoice(3); }
TEST(SdlDeviceChoice, AFailedGameDeviceGivesTheWindowedOne) { CheckChoice(4); }
TEST(SdlDeviceChoice, TheFallbackEqualToTheWindowedDeviceIsSkipped) { CheckChoice(5); }

// A temporary viewport draws into its own buffer with the null device, whatever the ini says.
SDL_CLIENT_TEST(SdlDeviceChoice, ATemporaryViewportTakesTheNullDevice, SdlIni(REFUSING_DEVICE, REFUSING_DEVICE),
                "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = Scene.AddViewport("Temporary", false);
    TakeLog();
    Viewport->OpenWindow(nullptr, 1, 255, 100, -1, -1);
    EXPECT_TRUE(Logged(TakeLog(), "Opened temporary viewport"));
    EXPECT_TRUE(Viewport->Window == nullptr);
    EXPECT_EQ(Viewport->BlitFlags, UViewport::BLIT_Temporary);
    EXPECT_EQ(Viewport->SizeX, 256);
    EXPECT_EQ(Viewport->SizeY, 100);
    EXPECT_EQ(Viewport->ColorBytes, 2);
    ASSERT_TRUE(Viewport->RenDev);
    EXPECT_STREQ(Viewport->RenDev->GetClass()->GetName(), "NullRenderDevice");
    EXPECT_TRUE(Viewport->ScreenPointer);
    // Resized as a window, it lets its pixels go.
    EXPECT_TRUE(Viewport->ResizeViewport(0, 64, 64, 2));
    EXPECT_TRUE(Viewport->ScreenPointer == nullptr);
}
