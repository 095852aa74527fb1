// The frame targets: the scene image every frame is drawn into (and the present pass and
// read-back read), its depth buffer and, with multisampling, the multisampled colour image that
// resolves into the scene image. They are made at the viewport's size by the first frame and by
// the first frame after the size changed.
#include "CoreGlobals.h"
#include "Device/VoVulkanRenderDevice.h"
#include "VoClientClasses.h"
#include "VoOutputDevice.h"

namespace
{
// The scene and multisampled targets' format; the scene pipelines draw into it.
constexpr VkFormat SCENE_FORMAT = VK_FORMAT_B8G8R8A8_UNORM;
}

// A target without memory or without its view can't be drawn into: either ends the program.
void UVulkanRenderDevice::MakeFrameTarget(VkImage& Image, VmaAllocation& Allocation, VkImageView& View,
                                          VkFormat Format, int32_t TargetSamples, VkImageUsageFlags Usage,
                                          VkImageAspectFlags Aspect)
{
    VkImageCreateInfo Info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    Info.imageType = VK_IMAGE_TYPE_2D;
    Info.format = Format;
    Info.extent = {static_cast<uint32_t>(FrameWidth), static_cast<uint32_t>(FrameHeight), 1};
    Info.mipLevels = 1;
    Info.arrayLayers = 1;
    Info.samples = static_cast<VkSampleCountFlagBits>(TargetSamples);
    Info.tiling = VK_IMAGE_TILING_OPTIMAL;
    Info.usage = Usage;
    Info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VmaAllocationCreateInfo Memory{};
    Memory.usage = VMA_MEMORY_USAGE_AUTO_PREFER_DEVICE;
    if (!VulkanCheck(vmaCreateImage(Allocator, &Info, &Memory, &Image, &Allocation, nullptr), "vmaCreateImage"))
        appErrorf("Vulkan: can't make a %ix%i frame", FrameWidth, FrameHeight);
    View = CreateImageView(Image, Format, Aspect, 1, EVulkanStartFault::FrameView);
    if (!View)
        appErrorf("Vulkan: can't make a %ix%i frame", FrameWidth, FrameHeight);
}

void UVulkanRenderDevice::MakeFrameTargets()
{
    FrameWidth = Viewport->SizeX > 1 ? Viewport->SizeX : 1;
    FrameHeight = Viewport->SizeY > 1 ? Viewport->SizeY : 1;
    MakeFrameTarget(SceneImage, SceneAllocation, SceneView, SCENE_FORMAT, 1,
                    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                    VK_IMAGE_ASPECT_COLOR_BIT);
    MakeFrameTarget(DepthImage, DepthAllocation, DepthView, DepthFormat, Samples,
                    VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, VK_IMAGE_ASPECT_DEPTH_BIT);
    if (Samples > 1)
        MakeFrameTarget(MsaaImage, MsaaAllocation, MsaaView, SCENE_FORMAT, Samples,
                        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, VK_IMAGE_ASPECT_COLOR_BIT);
    FramePresented = 0;
    PresentSet = AllocTextureSet(SceneView, PresentSampler, PresentSetPool);
}

void UVulkanRenderDevice::ReleaseFrameTargets()
{
    if (PresentSet)
        vkFreeDescriptorSets(Device, PresentSetPool, 1, &PresentSet);
    PresentSet = VK_NULL_HANDLE;
    struct FTarget
    {
        VkImage& Image;
        VmaAllocation& Allocation;
        VkImageView& View;
    } Targets[] = {{SceneImage, SceneAllocation, SceneView},
                   {DepthImage, DepthAllocation, DepthView},
                   {MsaaImage, MsaaAllocation, MsaaView}};
    for (FTarget& Target : Targets)
    {
        if (Target.View)
            vkDestroyImageView(Device, Target.View, nullptr);
        if (Target.Image)
            vmaDestroyImage(Allocator, Target.Image, Target.Allocation);
        Target.View = VK_NULL_HANDLE;
        Target.Image = VK_NULL_HANDLE;
        Target.Allocation = nullptr;
    }
    FrameWidth = 0;
    FrameHeight = 0;
}
