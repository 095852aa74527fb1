// The swap chain's and the present pass's decisions over what a surface reports.
#include <algorithm>
#include <cmath>

#include "VoVulkanFrame.h"

namespace
{
// The surface leaves the extent to the swap chain.
constexpr uint32_t EXTENT_FROM_SWAPCHAIN = 0xFFFFFFFFu;

// With a Count of 0 the end equals the start, so the answer is false.
bool Offers(const VkPresentModeKHR* Modes, uint32_t Count, VkPresentModeKHR Wanted)
{
    return std::find(Modes, Modes + Count, Wanted) != Modes + Count;
}
}

VkExtent2D ChooseVulkanSwapchainExtent(const VkSurfaceCapabilitiesKHR& Capabilities, int32_t WindowWidth,
                                       int32_t WindowHeight)
{
    VkExtent2D Extent = Capabilities.currentExtent;
    // Vulkan gives this special value in width and height together, so testing the width is
    // enough.
    if (Extent.width == EXTENT_FROM_SWAPCHAIN)
    {
        // A negative size becomes 0 before the cast; otherwise -1 would turn into 4294967295 and
        // be clamped to the largest extent.
        Extent.width = std::clamp(static_cast<uint32_t>(std::max(WindowWidth, 0)), Capabilities.minImageExtent.width,
                                  Capabilities.maxImageExtent.width);
        Extent.height = std::clamp(static_cast<uint32_t>(std::max(WindowHeight, 0)),
                                   Capabilities.minImageExtent.height, Capabilities.maxImageExtent.height);
    }
    // One empty side empties both: 0 by 600 gives 0 by 0.
    if (Extent.width == 0 || Extent.height == 0)
        return {0, 0};
    return Extent;
}

VkSurfaceFormatKHR ChooseVulkanSurfaceFormat(const VkSurfaceFormatKHR* Formats, uint32_t Count)
{
    for (uint32_t i = 0; i < Count; i++)
    {
        // The present pass applies the gamma itself, so a format that encodes to sRGB on writing
        // would brighten the picture a second time.
        const bool Unorm = Formats[i].format == VK_FORMAT_B8G8R8A8_UNORM || Formats[i].format == VK_FORMAT_R8G8B8A8_UNORM;
        if (Unorm && Formats[i].colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
            return Formats[i];
    }
    // Without a match the surface's first format is taken, so Count must be at least 1.
    return Formats[0];
}

VkPresentModeKHR ChooseVulkanPresentMode(bool VSync, const VkPresentModeKHR* Modes, uint32_t Count)
{
    // FIFO is the mode Vulkan requires of every surface, so it is returned without a search.
    if (VSync)
        return VK_PRESENT_MODE_FIFO_KHR;
    // Mailbox goes before immediate because it doesn't tear.
    if (Offers(Modes, Count, VK_PRESENT_MODE_MAILBOX_KHR))
        return VK_PRESENT_MODE_MAILBOX_KHR;
    if (Offers(Modes, Count, VK_PRESENT_MODE_IMMEDIATE_KHR))
        return VK_PRESENT_MODE_IMMEDIATE_KHR;
    return VK_PRESENT_MODE_FIFO_KHR;
}

uint32_t ChooseVulkanImageCount(const VkSurfaceCapabilitiesKHR& Capabilities)
{
    const uint32_t Count = Capabilities.minImageCount + 1;
    // A maximum of 0 means no limit: a minimum of 2 gives 3 images then, but 2 when the maximum is
    // 2.
    return Capabilities.maxImageCount > 0 ? std::min(Count, Capabilities.maxImageCount) : Count;
}

const char* VulkanFormatName(VkFormat Format)
{
    if (Format == VK_FORMAT_B8G8R8A8_UNORM)
        return "B8G8R8A8";
    return Format == VK_FORMAT_R8G8B8A8_UNORM ? "R8G8B8A8" : "another";
}

const char* VulkanPresentModeName(VkPresentModeKHR Mode)
{
    if (Mode == VK_PRESENT_MODE_MAILBOX_KHR)
        return "mailbox";
    return Mode == VK_PRESENT_MODE_FIFO_KHR ? "FIFO, waiting for the display" : "immediate";
}

// In double precision: in single, 1920 / 1600 x 1600 comes to 1920.0001 and the frame of an
// exact fit would start a pixel left of the swap chain's edge.
VkViewport VulkanLetterbox(int32_t Width, int32_t Height, uint32_t SwapWidth, uint32_t SwapHeight)
{
    const double W = Width, H = Height, SW = SwapWidth, SH = SwapHeight;
    // The smaller ratio fits both sides: 640 by 480 in 1920 by 1080 scales by 2.25 to 1440 by
    // 1080. Width and height must not be 0.
    const double Scale = std::min(SW / W, SH / H);
    VkViewport Viewport{};
    Viewport.width = static_cast<float>(Scale * W);
    Viewport.height = static_cast<float>(Scale * H);
    // Halves round to even: a margin of 480 gives 239.5 and so 240, and no margin gives -0.5 and
    // so 0.
    Viewport.x = static_cast<float>(std::lrint((SW - Scale * W) * 0.5 - 0.5));
    Viewport.y = static_cast<float>(std::lrint((SH - Scale * H) * 0.5 - 0.5));
    Viewport.minDepth = 0.0f;
    Viewport.maxDepth = 1.0f;
    return Viewport;
}

float VulkanClearChannel(float Channel)
{
    // 0.5 gives 127.5, rounded to 128; 1.0 gives 256, clamped to 255.
    const long Byte = std::clamp(std::lrint(Channel * 256.0f - 0.5f), 0L, 255L);
    return static_cast<float>(Byte) / 255.0f;
}
