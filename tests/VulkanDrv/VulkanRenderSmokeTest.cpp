// render_smoke: a hundred frames of a small scene on lavapipe under xvfb-run, with the
// validation layer's synchronisation checks on (vulkan_test.sh ... sync), resized twice and
// drawn over the last frame without the clear flag; and what the window shows, captured by
// xwd and read by ImageMagick, against the device's own read-back and the letterbox.
#include "VulkanFrameSupport.h"

#include <chrono>
#include <thread>

#include "VoClientClasses.h"
#include "VoTestHarness.h"

namespace
{
// What the window shows, captured again until CountWrong finds nothing wrong in it or twenty
// tries have passed (the X server shows a presented frame a little later); the last count, or
// -1 when the capture failed.
template<class TCountWrong>
int32_t WrongUntilShown(SDL_Window* Window, int32_t Width, int32_t Height, TCountWrong CountWrong)
{
    int32_t Wrong = -1;
    for (int32_t Try = 0; Try < 20 && Wrong != 0; Try++)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(Try * 50));
        const std::vector<uint8_t> Shown = CaptureWindow(Window, Width, Height);
        if (Shown.size() != size_t(Width) * size_t(Height) * 3)
        {
            ADD_FAILURE() << "xwd (x11-apps) and convert (imagemagick) are needed";
            return -1;
        }
        Wrong = CountWrong(Shown);
    }
    return Wrong;
}

// Frames of the scene with a clear; every tenth with a red flash.
void DrawSmokeFrames(FVulkanFrameScene& Vulkan, FSmokeTextures& Textures, int32_t First, int32_t Count)
{
    for (int32_t Index = First; Index < First + Count; Index++)
    {
        const bool Flash = Index % 10 == 0;
        Vulkan.Lock(FPlane(0.1f, 0.2f, 0.3f, 0), Index % 2 == 0 ? 1 : 0,
                    Flash ? FPlane(0.3f, 0.3f, 0.3f, 0) : FPlane(0.5f, 0.5f, 0.5f, 0),
                    Flash ? FPlane(0.5f, 0, 0, 0) : FPlane(0, 0, 0, 0));
        FSceneFrame Frame = Vulkan.Frame();
        DrawSmokeFrame(*Vulkan.Device, Frame, Textures, Index);
        Vulkan.Device->Unlock(1);
    }
}
}

VULKAN_FRAME_TEST(RenderSmoke, AHundredFramesWithTwoResizes, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    FSmokeTextures Textures;
    DrawSmokeFrames(Vulkan, Textures, 0, 30);
    ASSERT_TRUE(Device.SetRes(800, 600, 4, 0));
    DrawSmokeFrames(Vulkan, Textures, 30, 30);
    EXPECT_EQ(Device.SwapchainWidth, 800u);
    ASSERT_TRUE(Device.SetRes(1024, 768, 4, 0));
    DrawSmokeFrames(Vulkan, Textures, 60, 40);
    EXPECT_EQ(Device.SwapchainWidth, 1024u);
    EXPECT_EQ(Device.SwapchainHeight, 768u);
    EXPECT_EQ(Device.FrameWidth, 1024);
    char Stats[UHardwareRenderDevice::STATS_TEXT_BYTES];
    Device.GetStats(Stats);
    EXPECT_EQ(std::string(Stats).substr(0, 27), "surf=000 poly=006 tile=008 ") << Stats;
    int32_t Drawn = 0;
    for (uint32_t Pixel : Vulkan.ReadBack())
        Drawn += (Pixel & 0xFFFFFF) != 0;
    EXPECT_GT(Drawn, 1024 * 768 / 2);
}

// With the harness on (no gamma table) and brightness 0.4 (gamma 1: the present pass passes
// the frame through), a frame the window's size reads back as the X server shows it.
VULKAN_FRAME_TEST(RenderSmoke, ReadPixelsEqualsWhatTheWindowShows, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    GTestHarness.bActive = 1;
    Vulkan.Scene.Client->Brightness = 0.4f;
    Device.Flush(0);
    EXPECT_EQ(Device.Gamma, 1.0f);
    FSmokeTextures Textures;
    DrawSmokeFrames(Vulkan, Textures, 1, 3);
    Device.BackendWaitIdle();
    std::vector<FColor> Pixels(640 * 480);
    Device.ReadPixels(Pixels.data());
    const auto* Bytes = reinterpret_cast<const uint8_t*>(Pixels.data()); // blue, green, red, alpha
    EXPECT_EQ(WrongUntilShown(Vulkan.Viewport->Window, 640, 480,
                              [&](const std::vector<uint8_t>& Shown) {
                                  int32_t Wrong = 0;
                                  for (size_t i = 0; i < Pixels.size(); i++)
                                      Wrong += Bytes[i * 4 + 2] != Shown[i * 3] ||
                                               Bytes[i * 4 + 1] != Shown[i * 3 + 1] || Bytes[i * 4] != Shown[i * 3 + 2];
                                  return Wrong;
                              }),
              0);
    GTestHarness.bActive = 0;
}

// A brightness of 0 (the client's default) presents as the BRIGHTNESS command's darkest step,
// 0.1 (gamma 0.25), and so does a shot taken outside the harness: a frame cleared to mid grey
// shows a dark grey, 255 x (128 / 255)^4 = 16, in the window and in the shot, not black.
VULKAN_FRAME_TEST(RenderSmoke, ABrightnessOfZeroPresentsAVisibleFrame, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    Vulkan.Scene.Client->Brightness = 0.0f;
    Device.Flush(0);
    Vulkan.Lock(FPlane(0.5f, 0.5f, 0.5f, 0));
    Device.Unlock(1);
    Device.BackendWaitIdle();
    const auto Dark = [](int Value) { return Value >= 14 && Value <= 18; };
    std::vector<FColor> Shot(640 * 480);
    Device.ReadPixels(Shot.data());
    const auto* ShotBytes = reinterpret_cast<const uint8_t*>(Shot.data());
    int32_t WrongInShot = 0;
    for (size_t i = 0; i < Shot.size(); i++)
        WrongInShot += !Dark(ShotBytes[i * 4]) || !Dark(ShotBytes[i * 4 + 1]) || !Dark(ShotBytes[i * 4 + 2]);
    EXPECT_EQ(WrongInShot, 0) << "the first pixel's red " << int(ShotBytes[2]);
    EXPECT_EQ(WrongUntilShown(Vulkan.Viewport->Window, 640, 480,
                              [&](const std::vector<uint8_t>& Shown) {
                                  int32_t Wrong = 0;
                                  for (uint8_t Value : Shown)
                                      Wrong += !Dark(Value);
                                  return Wrong;
                              }),
              0);
}

// A 1600 x 900 frame in a 1920 x 1200 window fills 1920 x 1080 from row 60, black above and below.
VULKAN_FRAME_TEST(RenderSmoke, AWiderWindowLetterboxesTheFrame, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    ASSERT_TRUE(Device.SetRes(1920, 1200, 4, 0));
    SDL_SetWindowPosition(Vulkan.Viewport->Window, 0, 0); // wholly on the 2048 x 1536 screen
    SDL_SyncWindow(Vulkan.Viewport->Window);
    int WindowWidth = 0, WindowHeight = 0;
    SDL_GetWindowSizeInPixels(Vulkan.Viewport->Window, &WindowWidth, &WindowHeight);
    ASSERT_EQ(WindowWidth, 1920);
    ASSERT_EQ(WindowHeight, 1200);
    Vulkan.Scene.Client->Brightness = 0.4f; // gamma 1
    Device.Flush(0);
    Vulkan.Viewport->SizeX = 1600;
    Vulkan.Viewport->SizeY = 900;
    Vulkan.Lock(FPlane(1, 1, 1, 0));
    Device.Unlock(1);
    Device.BackendWaitIdle();
    ASSERT_EQ(Device.SwapchainWidth, 1920u);
    ASSERT_EQ(Device.SwapchainHeight, 1200u);
    EXPECT_EQ(WrongUntilShown(Vulkan.Viewport->Window, 1920, 1200,
                              [](const std::vector<uint8_t>& Shown) {
                                  int32_t Wrong = 0;
                                  for (int32_t y = 0; y < 1200; y++)
                                  {
                                      const uint8_t Expected = y >= 60 && y < 1140 ? 255 : 0;
                                      for (int32_t x = 0; x < 1920 * 3; x++)
                                          Wrong += Shown[size_t(y) * 1920 * 3 + x] != Expected;
                                  }
                                  return Wrong;
                              }),
              0);
}
