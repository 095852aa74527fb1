// The SDL client's start: its log lines, the settings it reports and "defaultres".
#include <gtest/gtest.h>

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>

#include <string>
#include <vector>

#include "SdlSceneSupport.h"

namespace
{
// The line that begins with Prefix, or "".
std::string LineStarting(const std::vector<std::string>& Texts, const std::string& Prefix)
{
    // The first match in log order wins. Both "SDL 3.2.10, ..." and "SDL client shut down" begin
    // with "SDL ", so a short prefix is only good for a log taken before the shutdown.
    for (const std::string& Text : Texts)
    {
        if (Text.starts_with(Prefix))
            return Text;
    }
    return "";
}
}

SDL_CLIENT_TEST(SdlClientStart, LogsTheDriverTheDisplaysAndTheSettings,
                SdlIni(NULL_DEVICE, NULL_DEVICE, "Brightness=0.75\r\nUseJoystick=True\r\nUseGamepad=False\r\n"), "Tarvex")
{
    // The result is dropped on purpose: Texts below should hold only what building the scene logs.
    TakeLog();
    FSdlScene Scene;
    const std::vector<std::string> Texts = TakeLog();
    // The version is part of the expected text, so building against another SDL release means
    // changing this line.
    EXPECT_EQ(LineStarting(Texts, "SDL "), "SDL 3.2.10, video driver dummy");
    // The display's name and position are left out of the checks; if the line is missing, the
    // empty string fails both of them.
    const std::string Display = LineStarting(Texts, "Display 0: ");
    EXPECT_NE(Display.find(", 1024x768 at "), std::string::npos) << Display;
    EXPECT_TRUE(Display.ends_with(", scale 1.00, primary")) << Display;
    // Brightness is logged with one decimal, so the 0.75 of the ini reads 0.8 here.
    EXPECT_EQ(LineStarting(Texts, "Client: "),
              "Client: windowed, windowed 640x480, full screen 800x600, brightness 0.8, HorPlusFOV=1 MenusAt4By3=1 "
              "MaxFrameRate=0 OptionsScale=0 UseGamepad=0 UseJoystick=1 RawMouse=1 Metrics=Off");
    EXPECT_TRUE(Logged(Texts, "Client initialized"));
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));
    // The hint is the inverse of RawMouse: "0" while it is 1, and "1" in the next test, where the
    // ini turns it off.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_RELATIVE_SYSTEM_SCALE), "0") << "RawMouse is on by default";
}

SDL_CLIENT_TEST(SdlClientStart, DefaultResGivesBothSizes640By480,
                SdlIni(NULL_DEVICE, NULL_DEVICE, "StartupFullscreen=True\r\nRawMouse=False\r\n"), "Tarvex -defaultres")
{
    TakeLog();
    FSdlScene Scene;
    EXPECT_EQ(Scene.Client->WindowedViewportX, 640);
    EXPECT_EQ(Scene.Client->WindowedViewportY, 480);
    // The full screen size is what proves the switch: without it the test above reports 800x600,
    // while its windowed size is 640x480 already.
    EXPECT_EQ(Scene.Client->FullscreenViewportX, 640);
    EXPECT_EQ(Scene.Client->FullscreenViewportY, 480);
    EXPECT_TRUE(LineStarting(TakeLog(), "Client: ").starts_with("Client: full screen, windowed 640x480, full screen 640x480"));
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_RELATIVE_SYSTEM_SCALE), "1");
}

// The client's end lets every device go and stops SDL's video.
SDL_CLIENT_TEST(SdlClientStart, DestroyClosesTheWindowsAndStopsTheVideo, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
    ASSERT_TRUE(Viewport->RenDev);
    // Checked before the end so that the null pointers found afterwards show a change.
    EXPECT_EQ(GRenderDevice, Viewport->RenDev);
    TakeLog();
    Scene.Client->RouteDestroy();
    const std::vector<std::string> Texts = TakeLog();
    EXPECT_TRUE(Logged(Texts, "Closed viewport"));
    EXPECT_TRUE(Logged(Texts, "SDL client shut down"));
    // The viewport object is still read after the client's end, which takes only its window and
    // device.
    EXPECT_TRUE(Viewport->Window == nullptr);
    EXPECT_EQ(Viewport->RenDev, nullptr);
    EXPECT_EQ(GRenderDevice, nullptr);
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
}

// A Vulkan window's end unloads the Vulkan library: the device must end while its window is there.
SDL_CLIENT_TEST(SdlClientStart, DestroyEndsEachDeviceBeforeItsWindow, SdlIni(STARTING_DEVICE, STARTING_DEVICE),
                "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
    auto* Device = Cast<UTestRenderDevice>(Viewport->RenDev);
    ASSERT_TRUE(Device);
    // Starts false, so the test also fails if the device's exit never runs.
    bool WindowAtExit = false;
    Device->OnExit = [&] { WindowAtExit = Viewport->Window != nullptr; };
    Scene.Client->RouteDestroy();
    EXPECT_TRUE(WindowAtExit);
    EXPECT_TRUE(Viewport->Window == nullptr);
}
