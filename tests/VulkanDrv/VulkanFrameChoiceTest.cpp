// The frame's decisions over what a surface reports, and the arithmetic of upload memory and
// texture copies: plain functions, tried here over tables without a device.
#include <gtest/gtest.h>

#include <vector>

#include "Frame/VoVulkanFrame.h"
#include "State/VoTextureSets.h"
#include "State/VoUploadMemory.h"
#include "Textures/VoVulkanTexture.h"

namespace
{
constexpr uint64_t MIB = 1u << 20;

VkSurfaceCapabilitiesKHR Surface(uint32_t MinImages, uint32_t MaxImages, VkExtent2D Current)
{
    VkSurfaceCapabilitiesKHR Capabilities{};
    Capabilities.minImageCount = MinImages;
    Capabilities.maxImageCount = MaxImages;
    Capabilities.currentExtent = Current;
    Capabilities.minImageExtent = {1, 1};
    Capabilities.maxImageExtent = {4096, 4096};
    return Capabilities;
}
}

TEST(VulkanFrameChoices, PresentModeFollowsVSyncAndTheSurface)
{
    const VkPresentModeKHR FifoImmediate[] = {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR};
    const VkPresentModeKHR All[] = {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR};
    const VkPresentModeKHR Fifo[] = {VK_PRESENT_MODE_FIFO_KHR};
    EXPECT_EQ(ChooseVulkanPresentMode(false, FifoImmediate, 2), VK_PRESENT_MODE_IMMEDIATE_KHR);
    EXPECT_EQ(ChooseVulkanPresentMode(true, FifoImmediate, 2), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(ChooseVulkanPresentMode(false, All, 3), VK_PRESENT_MODE_MAILBOX_KHR);
    EXPECT_EQ(ChooseVulkanPresentMode(true, All, 3), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(ChooseVulkanPresentMode(false, Fifo, 1), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_STREQ(VulkanPresentModeName(VK_PRESENT_MODE_FIFO_KHR), "FIFO, waiting for the display");
}

TEST(VulkanFrameChoices, ImageCountIsOneMoreThanTheMinimumWithinTheMaximum)
{
    EXPECT_EQ(ChooseVulkanImageCount(Surface(2, 2, {64, 64})), 2u);
    EXPECT_EQ(ChooseVulkanImageCount(Surface(3, 0, {64, 64})), 4u);
    EXPECT_EQ(ChooseVulkanImageCount(Surface(2, 8, {64, 64})), 3u);
}

// A surface of a zero side (a minimised window) makes no swap chain; a surface that leaves the
// extent to the swap chain gets the window's, within its limits.
TEST(VulkanFrameChoices, ExtentIsTheSurfaceOrTheWindow)
{
    const VkExtent2D Zero = ChooseVulkanSwapchainExtent(Surface(2, 0, {0, 480}), 640, 480);
    EXPECT_EQ(Zero.width, 0u);
    EXPECT_EQ(Zero.height, 0u);
    const VkExtent2D Current = ChooseVulkanSwapchainExtent(Surface(2, 0, {800, 600}), 640, 480);
    EXPECT_EQ(Current.width, 800u);
    const VkExtent2D Window = ChooseVulkanSwapchainExtent(Surface(2, 0, {0xFFFFFFFFu, 0xFFFFFFFFu}), 9000, 480);
    EXPECT_EQ(Window.width, 4096u);
    EXPECT_EQ(Window.height, 480u);
    const VkExtent2D Minimised = ChooseVulkanSwapchainExtent(Surface(2, 0, {0xFFFFFFFFu, 0xFFFFFFFFu}), 0, 0);
    EXPECT_EQ(Minimised.width, 1u) << "the window's size is clamped to the surface's minimum";
}

TEST(VulkanFrameChoices, SurfaceFormatPrefersEightBitUnorm)
{
    const VkSurfaceFormatKHR Formats[] = {{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
                                          {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
                                          {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}};
    EXPECT_EQ(ChooseVulkanSurfaceFormat(Formats, 3).format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(ChooseVulkanSurfaceFormat(Formats, 1).format, VK_FORMAT_B8G8R8A8_SRGB) << "else the first";
    EXPECT_STREQ(VulkanFormatName(VK_FORMAT_B8G8R8A8_SRGB), "another");
}

// 1600 x 900 in 1920 x 1200: 1920 x 1080 from row 60 (59.5 rounds to even) and column 0 (an
// exact fit, though 1920 / 1600 x 1600 is not 1920 in single precision).
TEST(VulkanFrameChoices, LetterboxKeepsTheAspectAtWholePixels)
{
    const struct
    {
        int32_t Width, Height;
        uint32_t SwapWidth, SwapHeight;
        float X, Y, W, H;
    } Cases[] = {
        {1600, 900, 1920, 1200, 0, 60, 1920, 1080},
        {640, 480, 640, 480, 0, 0, 640, 480},
        {640, 480, 1920, 1080, 240, 0, 1440, 1080},
        {100, 100, 301, 100, 100, 0, 100, 100}, // 100.5 rounds to even
    };
    for (const auto& Case : Cases)
    {
        const VkViewport Viewport = VulkanLetterbox(Case.Width, Case.Height, Case.SwapWidth, Case.SwapHeight);
        EXPECT_EQ(Viewport.x, Case.X) << Case.Width << "x" << Case.Height;
        EXPECT_EQ(Viewport.y, Case.Y) << Case.Width << "x" << Case.Height;
        EXPECT_EQ(Viewport.width, Case.W);
        EXPECT_EQ(Viewport.height, Case.H);
    }
}

TEST(VulkanFrameChoices, ClearChannelsRoundHalfToEven)
{
    EXPECT_EQ(VulkanClearChannel(1.0f), 1.0f);
    EXPECT_EQ(VulkanClearChannel(0.5f), 128.0f / 255.0f); // 127.5 to 128
    EXPECT_EQ(VulkanClearChannel(0.0f), 0.0f);
    EXPECT_EQ(VulkanClearChannel(2.0f), 1.0f);
    EXPECT_EQ(VulkanClearChannel(-1.0f), 0.0f);
    EXPECT_EQ(VulkanClearChannel(0.501953125f), 128.0f / 255.0f); // 128.5 to 128
}

// The mips a copy covers never have a zero side.
TEST(VulkanFrameChoices, MipExtentsHalveToOne)
{
    const struct
    {
        int32_t Width, Height, Mip;
        uint32_t ExpectedWidth, ExpectedHeight;
    } Cases[] = {{256, 64, 0, 256, 64}, {256, 64, 5, 8, 2}, {256, 64, 7, 2, 1}, {256, 64, 8, 1, 1}, {8, 8, 0, 8, 8}};
    for (const auto& Case : Cases)
    {
        const VkExtent3D Extent = VulkanMipExtent(Case.Width, Case.Height, Case.Mip);
        EXPECT_EQ(Extent.width, Case.ExpectedWidth) << Case.Mip;
        EXPECT_EQ(Extent.height, Case.ExpectedHeight) << Case.Mip;
        EXPECT_EQ(Extent.depth, 1u);
    }
}

TEST(VulkanFrameChoices, UploadChunksAndOffsets)
{
    EXPECT_EQ(UploadChunkBytes(4560000), 8 * MIB);
    EXPECT_EQ(UploadChunkBytes(100), 4 * MIB);
    EXPECT_EQ(UploadChunkBytes(4 * MIB), 4 * MIB);
    EXPECT_EQ(UploadChunkBytes(4 * MIB + 1), 8 * MIB);
    EXPECT_EQ(UploadOffset(36, 16), 48u);
    EXPECT_EQ(UploadOffset(48, 16), 48u);
    EXPECT_EQ(UploadOffset(37, 4), 40u);
}


// Pools of 1024 sets (lavapipe never refuses a set, so a counting stand-in plays the pools):
// the 1025th set opens a second pool, and once the first has room again the newest is still
// tried first.
TEST(VulkanFrameChoices, TextureSetsComeFromTheNewestPool)
{
    std::vector<int32_t> Used;
    TArray<VkDescriptorPool> Pools;
    auto PoolOf = [](size_t Index) { return reinterpret_cast<VkDescriptorPool>(Index + 1); };
    auto Try = [&](VkDescriptorPool Pool) {
        int32_t& Count = Used[reinterpret_cast<size_t>(Pool) - 1];
        return Count < 1024 ? reinterpret_cast<VkDescriptorSet>(size_t(++Count)) : VK_NULL_HANDLE;
    };
    auto Allocate = [&] {
        VkDescriptorPool Pool = VK_NULL_HANDLE;
        if (!AllocateFromNewestPool(Pools, Try, Pool))
        {
            Used.push_back(0);
            Pools.AddItem(PoolOf(Used.size() - 1));
            EXPECT_TRUE(AllocateFromNewestPool(Pools, Try, Pool));
        }
        return Pool;
    };
    for (int32_t i = 0; i < 1024; i++)
        EXPECT_TRUE(Allocate() == PoolOf(0)) << i;
    EXPECT_TRUE(Allocate() == PoolOf(1)) << "the 1025th";
    Used[0]--; // a set of the first pool freed
    EXPECT_TRUE(Allocate() == PoolOf(1)) << "the newest pool first";
    EXPECT_EQ(Pools.Num(), 2);
}
