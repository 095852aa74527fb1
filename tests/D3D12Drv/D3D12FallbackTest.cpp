// The Direct3D 12 device configured on Linux: loaded by class name from D3D12Drv.u, it stops at
// step 1 of its start, since an X11 window has no Windows handle, and the viewport goes on to
// the Vulkan device, which starts on Mesa's lavapipe. vulkan_test.sh runs it under xvfb-run
// with the validation layer on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SdlSceneSupport.h"

namespace
{
constexpr const char* D3D12_DEVICE = "D3D12Drv.D3D12RenderDevice";

// The position of Text in Texts, or -1.
int32_t LineOf(const std::vector<std::string>& Texts, const std::string& Text)
{
    for (size_t i = 0; i < Texts.size(); i++)
    {
        if (Texts[i] == Text)
            return static_cast<int32_t>(i);
    }
    return -1;
}
}

TEST(D3D12Fallback, AWindowWithoutHandleGoesOnToVulkan)
{
    ASSERT_TRUE(getenv("DISPLAY")) << "no X server: run the test through vulkan_test.sh, which starts one with "
                                      "xvfb-run (Debian's xvfb)";
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    RunInFreshProcess([] {
        FFixtureGame Game("Game", SdlIni(D3D12_DEVICE, D3D12_DEVICE), "Tarvex");
        ASSERT_EQ(Game.Load("Engine"), "");
        ASSERT_EQ(Game.Load("ZivAru"), "");
        WriteLocalisation(Game);
        EXPECT_EQ(FatalErrorOf([] {
                      FSdlScene Scene;
                      UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
                      const std::vector<std::string> Texts = TakeLog();
                      const int32_t NoHandle = LineOf(Texts, "Direct3D 12: the window has no handle");
                      const int32_t Trying = LineOf(Texts, "Trying VulkanDrv.VulkanRenderDevice");
                      EXPECT_GE(NoHandle, 0) << testing::PrintToString(Texts);
                      EXPECT_GT(Trying, NoHandle) << testing::PrintToString(Texts);
                      EXPECT_EQ(LineOf(Texts, "Direct3D 12: not available on this system"), -1)
                          << "the start stops at the window's handle";
                      ASSERT_TRUE(Viewport->RenDev);
                      EXPECT_STREQ(Viewport->RenDev->GetClass()->GetName(), "VulkanRenderDevice");
                      EXPECT_STREQ(Viewport->RenDev->GetClass()->GetOuter()->GetName(), "VulkanDrv");
                  }),
                  "");
    });
}
