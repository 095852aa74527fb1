// The swap chain the present pass shows frames in: made on the first shown frame, remade after
// the window's size may have changed. A surface that can't take one (a minimised window, no
// formats) leaves frames unshown until a later frame succeeds.
#include <SDL3/SDL_video.h>

#include <vector>

#include "CoreGlobals.h"
#include "Device/VoVulkanRenderDevice.h"
#include "VoOutputDevice.h"
#include "VoVulkanFrame.h"

namespace
{
// Vulkan lists things in two calls: with a null array it only reports the count, then it fills an
// array of that size. The second call sets Count to what it really wrote, which can be fewer, so
// the list is cut to match. A query that reports nothing gives an empty list.
template<class T, class F> std::vector<T> Enumerate(F Query)
{
    uint32_t Count = 0;
    Query(&Count, nullptr);
    std::vector<T> Items(Count);
    Query(&Count, Items.data());
    Items.resize(Count);
    return Items;
}

// Opaque is preferred so that the window isn't blended with what lies behind it.
VkCompositeAlphaFlagBitsKHR ChooseCompositeAlpha(VkCompositeAlphaFlagsKHR Supported)
{
    if (Supported & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
        return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // Adding 1 to the complement negates the mask, and the AND then keeps a single bit: 0xC &
    // 0xFFFFFFF4 is 0x4. The create info takes exactly one mode, not a mask.
    return static_cast<VkCompositeAlphaFlagBitsKHR>(Supported & (~Supported + 1)); // the lowest bit
}
}

// A return of 0 before vkCreateSwapchainKHR leaves the old swap chain in place; a return of 0
// after it leaves none, with Swapchain null and the lists empty.
UBOOL UVulkanRenderDevice::CreateSwapchain()
{
    // Cleared before the early returns, so the pending check counts as done even when no swap
    // chain comes of it.
    SizeCheckPending = 0;
    VkSurfaceCapabilitiesKHR Capabilities;
    if (!VulkanCheck(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(PhysicalDevice, Surface, &Capabilities),
                     "vkGetPhysicalDeviceSurfaceCapabilitiesKHR"))
        return 0;
    int WindowWidth = 0, WindowHeight = 0;
    SDL_GetWindowSizeInPixels(Window, &WindowWidth, &WindowHeight);
    const VkExtent2D Extent = ChooseVulkanSwapchainExtent(Capabilities, WindowWidth, WindowHeight);
    // Testing the width is enough, because a zero on either side zeroes both.
    if (Extent.width == 0)
        return 0; // minimised: the old swap chain stays
    const std::vector<VkSurfaceFormatKHR> Formats = Enumerate<VkSurfaceFormatKHR>(
        [&](uint32_t* Count, VkSurfaceFormatKHR* Items) {
            vkGetPhysicalDeviceSurfaceFormatsKHR(PhysicalDevice, Surface, Count, Items);
        });
    // The format choice needs at least one entry to fall back on.
    if (Formats.empty())
        return 0;
    const std::vector<VkPresentModeKHR> Modes = Enumerate<VkPresentModeKHR>(
        [&](uint32_t* Count, VkPresentModeKHR* Items) {
            vkGetPhysicalDeviceSurfacePresentModesKHR(PhysicalDevice, Surface, Count, Items);
        });
    const VkSurfaceFormatKHR Format = ChooseVulkanSurfaceFormat(Formats.data(), uint32_t(Formats.size()));
    const VkPresentModeKHR Mode = ChooseVulkanPresentMode(UseVSync, Modes.data(), uint32_t(Modes.size()));

    VkSwapchainCreateInfoKHR Info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    Info.surface = Surface;
    Info.minImageCount = ChooseVulkanImageCount(Capabilities);
    Info.imageFormat = Format.format;
    Info.imageColorSpace = Format.colorSpace;
    Info.imageExtent = Extent;
    Info.imageArrayLayers = 1;
    Info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    Info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // The surface's own transform, so that presenting adds no rotation.
    Info.preTransform = Capabilities.currentTransform;
    Info.compositeAlpha = ChooseCompositeAlpha(Capabilities.supportedCompositeAlpha);
    Info.presentMode = Mode;
    Info.clipped = VK_TRUE;
    // Handing over the old swap chain lets the driver reuse its resources; on the first call it is
    // null.
    Info.oldSwapchain = Swapchain;
    VkSwapchainKHR Made = VK_NULL_HANDLE;
    const VkResult Result = vkCreateSwapchainKHR(Device, &Info, nullptr, &Made);
    // The old swap chain is retired by the call above even if that call failed, so it goes before
    // the result is checked. It must also go before Swapchain is overwritten and before
    // MakeSwapchainViews appends to the lists.
    DestroySwapchain();
    if (!VulkanCheck(Result, "vkCreateSwapchainKHR"))
        return 0;
    Swapchain = Made;
    SwapchainFormat = Format.format;
    SwapchainWidth = Extent.width;
    SwapchainHeight = Extent.height;
    if (!MakeSwapchainViews())
    {
        DestroySwapchain(); // not shown this time; the next shown frame tries again
        return 0;
    }
    // The present pipeline is built for one colour format, so a plain resize keeps it and only a
    // new format remakes it.
    if (SwapchainFormat != PresentPipelineFormat)
        CreatePresentPipeline();
    GLog->Logf(NAME_Init, "Vulkan: swapchain %ix%i, %i images, format %s (%i), present mode %s",
               static_cast<int32_t>(Extent.width), static_cast<int32_t>(Extent.height), SwapchainImages.Num(),
               VulkanFormatName(SwapchainFormat), static_cast<int32_t>(SwapchainFormat), VulkanPresentModeName(Mode));
    return 1;
}

// A view and a semaphore for each image. An image without either could not be shown, so one
// that fails fails the whole swap chain.
UBOOL UVulkanRenderDevice::MakeSwapchainViews()
{
    const std::vector<VkImage> Images = Enumerate<VkImage>(
        [&](uint32_t* Count, VkImage* Items) { vkGetSwapchainImagesKHR(Device, Swapchain, Count, Items); });
    // The loop runs on after a failure and stores nulls too, so the three lists keep the same
    // index for the same image and DestroySwapchain can release whatever was made.
    UBOOL Complete = 1;
    for (VkImage Image : Images)
    {
        SwapchainImages.AddItem(Image);
        const VkImageView View =
            CreateImageView(Image, SwapchainFormat, VK_IMAGE_ASPECT_COLOR_BIT, 1, EVulkanStartFault::SwapchainView);
        SwapchainViews.AddItem(View);
        const VkSemaphoreCreateInfo SemaphoreInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VkSemaphore Finished = VK_NULL_HANDLE;
        VulkanCheck(vkCreateSemaphore(Device, &SemaphoreInfo, nullptr, &Finished), "vkCreateSemaphore");
        RenderFinished.AddItem(Finished);
        Complete = Complete && View != VK_NULL_HANDLE && Finished != VK_NULL_HANDLE;
    }
    return Complete;
}

// Copes with a half-made swap chain by skipping null views and semaphores, and does nothing
// harmful when there is none. Everything is destroyed at once, so no submitted work may still be
// using it. The images belong to the swap chain and are only forgotten here.
void UVulkanRenderDevice::DestroySwapchain()
{
    for (int32_t i = 0; i < SwapchainViews.Num(); i++)
    {
        if (SwapchainViews(i))
            vkDestroyImageView(Device, SwapchainViews(i), nullptr);
    }
    for (int32_t i = 0; i < RenderFinished.Num(); i++)
    {
        if (RenderFinished(i))
            vkDestroySemaphore(Device, RenderFinished(i), nullptr);
    }
    SwapchainImages.Empty();
    SwapchainViews.Empty();
    RenderFinished.Empty();
    if (Swapchain)
        vkDestroySwapchainKHR(Device, Swapchain, nullptr);
    Swapchain = VK_NULL_HANDLE;
}
