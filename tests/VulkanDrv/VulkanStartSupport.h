// What the Vulkan device's start tests share: a fresh process over the fixture game with the
// device's options in its ini, an SDL client whose viewport opens its window for Vulkan on the X
// server of xvfb-run, and the device made on that viewport as the viewport code makes it.
// vulkan_test.sh runs them under xvfb-run with Mesa's lavapipe as the only driver and the
// validation layer on; it counts the layer's errors.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Device/VoVulkanRenderDevice.h"
#include "Device/VoVulkanStartFault.h"
#include "SdlSceneSupport.h"

// Runs Body in a fresh process over the fixture game with the main ini Ini, SDL on the X server.
template<class F> void RunOnXServer(const std::string& Ini, F Body)
{
    ASSERT_TRUE(getenv("DISPLAY")) << "no X server: run the test through vulkan_test.sh, which starts one with "
                                      "xvfb-run (Debian's xvfb)";
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    RunInFreshProcess([&] {
        FFixtureGame Game("Game", Ini, "Tarvex");
        ASSERT_EQ(Game.Load("Engine"), "");
        ASSERT_EQ(Game.Load("ZivAru"), "");
        WriteLocalisation(Game);
        EXPECT_EQ(FatalErrorOf([&] { Body(); }), "");
    });
}

// Runs Body in a fresh process with the device's ini section holding Options.
template<class F> void RunVulkanStart(const std::string& Options, F Body)
{
    RunOnXServer(SdlIni() + "[VulkanDrv.VulkanRenderDevice]\r\n" + Options, Body);
}

// A test whose body runs in RunVulkanStart with the given options.
#define VULKAN_START_TEST(Name, Options)                                                                       \
    void VulkanStart##Name##Body();                                                                            \
    TEST(VulkanStart, Name)                                                                                    \
    {                                                                                                          \
        RunVulkanStart(Options, [] { VulkanStart##Name##Body(); });                                            \
    }                                                                                                          \
    void VulkanStart##Name##Body()

// The client's viewport with its window, and the device made on it; the device is shut down
// with the scene if a test has not done so.
struct FVulkanScene
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
    UVulkanRenderDevice* Device = MakeDevice(Viewport);

    FVulkanScene() { TakeLog(); }
    ~FVulkanScene()
    {
        Device->BackendShutdown();
        GVulkanStartFault = EVulkanStartFault::None;
    }

    static UVulkanRenderDevice* MakeDevice(UWindowsViewport* Viewport)
    {
        UObject::FindOrCreatePackage(nullptr, GVulkanDrvPackage);
        auto* Made = static_cast<UVulkanRenderDevice*>(KeepForTest(UObject::ConstructObject(
            UVulkanRenderDevice::StaticClass(), Viewport, NAME_None, 0, nullptr, GError)));
        Made->Viewport = Viewport;
        Made->Window = Viewport->Window;
        return Made;
    }

    // BackendInit as the base's Init runs it, and what it logged.
    std::vector<std::string> Start(UBOOL& Started)
    {
        Started = Device->BackendInit(Viewport, 640, 480);
        return TakeLog();
    }
};

inline bool LoggedStarting(const std::vector<std::string>& Texts, const std::string& Start, const std::string& End = "")
{
    for (const std::string& Text : Texts)
    {
        if (Text.rfind(Start, 0) == 0 && Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0)
            return true;
    }
    return false;
}
