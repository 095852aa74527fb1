// The utilities every part of the Vulkan device uses: the checked call, the image barrier and
// shader modules.
#include "CoreGlobals.h"
#include "VoOutputDevice.h"
#include "VoVulkanRenderDevice.h"

// Wraps the Vulkan calls that the device's other code repeats, filling in the create and barrier
// structures from a few arguments. VulkanCheck logs a failed result and leaves the reaction to its
// caller: a failed shader module ends in appErrorf, while a failed image view is only logged.
bool VulkanCheck(VkResult Result, const char* Function)
{
    // Positive status codes such as VK_INCOMPLETE or VK_SUBOPTIMAL_KHR also count as failures
    // here, so a call for which they are acceptable needs its own test.
    if (Result == VK_SUCCESS)
        return true;
    GLog->Logf(NAME_Init, "Vulkan: %s failed (%i)", Function, static_cast<int32_t>(Result));
    return false;
}

void UVulkanRenderDevice::ImageBarrier(VkCommandBuffer Commands, VkImage Image, VkImageAspectFlags Aspect,
                                       VkImageLayout OldLayout, VkImageLayout NewLayout,
                                       VkPipelineStageFlags2 SourceStages, VkAccessFlags2 SourceAccess,
                                       VkPipelineStageFlags2 DestinationStages, VkAccessFlags2 DestinationAccess,
                                       uint32_t MipCount)
{
    VkImageMemoryBarrier2 Barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    Barrier.srcStageMask = SourceStages;
    Barrier.srcAccessMask = SourceAccess;
    Barrier.dstStageMask = DestinationStages;
    Barrier.dstAccessMask = DestinationAccess;
    Barrier.oldLayout = OldLayout;
    Barrier.newLayout = NewLayout;
    // Ignoring both families means that the barrier changes layout and access but transfers no
    // queue ownership.
    Barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    Barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    Barrier.image = Image;
    // Covers mips 0 to MipCount - 1 of the first array layer; other layers keep their layout.
    Barrier.subresourceRange = {Aspect, 0, MipCount, 0, 1};
    VkDependencyInfo Dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    Dependency.imageMemoryBarrierCount = 1;
    Dependency.pImageMemoryBarriers = &Barrier;
    vkCmdPipelineBarrier2(Commands, &Dependency);
}

// The built-in modules are part of the program: a device that refuses them cannot draw at all.
VkShaderModule UVulkanRenderDevice::CreateShaderModule(const uint32_t* Words, size_t Bytes)
{
    VkShaderModuleCreateInfo Info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // The size is in bytes although the code is passed as 32-bit words, and Vulkan requires a
    // multiple of 4.
    Info.codeSize = Bytes;
    Info.pCode = Words;
    VkShaderModule Module = VK_NULL_HANDLE;
    if (!VulkanCheck(vkCreateShaderModule(Device, &Info, nullptr, &Module), "vkCreateShaderModule"))
        appErrorf("Vulkan: can't make the shaders");
    return Module;
}

VkImageView UVulkanRenderDevice::CreateImageView(VkImage Image, VkFormat Format, VkImageAspectFlags Aspect,
                                                 uint32_t MipCount, EVulkanStartFault Fault)
{
    VkImageViewCreateInfo Info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    Info.image = Image;
    Info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    Info.format = Format;
    Info.subresourceRange = {Aspect, 0, MipCount, 0, 1};
    VkImageView View = VK_NULL_HANDLE;
    // A start fault that matches the caller's makes this view fail without calling Vulkan. The
    // test against None is needed because None would otherwise match None and fail every ordinary
    // view.
    const VkResult Result = GVulkanStartFault == Fault && Fault != EVulkanStartFault::None
                                ? VK_ERROR_OUT_OF_DEVICE_MEMORY
                                : vkCreateImageView(Device, &Info, nullptr, &View);
    // The result isn't passed on. After a simulated fault View is still VK_NULL_HANDLE, so callers
    // must check the handle.
    VulkanCheck(Result, "vkCreateImageView");
    return View;
}
