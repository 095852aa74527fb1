// The Vulkan device's shutdown: everything that exists is released, in the reverse order of its
// making, and the device is left as constructed. It runs after a failed start too, when only
// part of the device exists, and again on a device already shut down.
#include <SDL3/SDL_vulkan.h>

#include "VoVulkanRenderDevice.h"

namespace
{
template<class THandle, class TDestroy> void DestroyHandle(VkDevice Device, THandle& Handle, TDestroy Destroy)
{
    if (Handle != VK_NULL_HANDLE)
        Destroy(Device, Handle, nullptr);
    Handle = VK_NULL_HANDLE;
}
}

void UVulkanRenderDevice::BackendWaitIdle()
{
    WaitForFrame();
    if (Device)
        vkDeviceWaitIdle(Device);
}

void UVulkanRenderDevice::BackendShutdown()
{
    if (Device)
    {
        BackendWaitIdle();
        ReleaseTracedShadowObjects();
        ReleaseAllTextures();
        DestroySwapchain();
        ReleaseFrameTargets();
        ReleaseUploadChunks();
        ReleasePipelines();
        ReleaseDeviceObjects();
    }
    if (Surface)
        SDL_Vulkan_DestroySurface(Instance, Surface, nullptr);
    if (Instance)
        vkDestroyInstance(Instance, nullptr);
    Surface = VK_NULL_HANDLE;
    Instance = VK_NULL_HANDLE;
    PhysicalDevice = VK_NULL_HANDLE;
    Queue = VK_NULL_HANDLE;
    TracedActive = 0;
    Locked = 0;
    UploadOpen = 0;
    FramePending = 0;
}

void UVulkanRenderDevice::ReleaseUploadChunks()
{
    for (int32_t i = 0; i < UploadChunks.Num(); i++)
    {
        FVulkanUploadChunk& Chunk = UploadChunks(i);
        Chunk.Used = 0;
        if (Chunk.Buffer)
            vmaDestroyBuffer(Allocator, Chunk.Buffer, Chunk.Allocation);
    }
    UploadChunks.Empty();
    CurrentChunk = 0;
}

// The cache is given its first 8 buckets again, as a constructed device has.
void UVulkanRenderDevice::ReleasePipelines()
{
    for (int32_t i = 0; i < Pipelines.Num(); i++)
        vkDestroyPipeline(Device, Pipelines.ValueAt(i), nullptr);
    Pipelines.Empty();
    DestroyHandle(Device, PresentPipeline, vkDestroyPipeline);
    PresentPipelineFormat = VK_FORMAT_UNDEFINED;
    BoundPipeline = VK_NULL_HANDLE;
}

void UVulkanRenderDevice::ReleaseDeviceObjects()
{
    for (int32_t i = 0; i < DescriptorPools.Num(); i++)
        DestroyHandle(Device, DescriptorPools(i), vkDestroyDescriptorPool);
    DescriptorPools.Empty();
    PresentSetPool = VK_NULL_HANDLE;
    for (VkSampler& Sampler : Samplers)
        DestroyHandle(Device, Sampler, vkDestroySampler);
    DestroyHandle(Device, PresentSampler, vkDestroySampler);
    for (VkShaderModule* Module : {&MainVertexShader, &MainFragmentShader, &PresentVertexShader, &PresentFragmentShader})
        DestroyHandle(Device, *Module, vkDestroyShaderModule);
    DestroyHandle(Device, SceneLayout, vkDestroyPipelineLayout);
    DestroyHandle(Device, PresentLayout, vkDestroyPipelineLayout);
    DestroyHandle(Device, TextureSetLayout, vkDestroyDescriptorSetLayout);
    DestroyHandle(Device, TraceSetLayout, vkDestroyDescriptorSetLayout);
    DestroyHandle(Device, ImageAcquired, vkDestroySemaphore);
    DestroyHandle(Device, FrameFence, vkDestroyFence);
    DestroyHandle(Device, CommandPool, vkDestroyCommandPool); // frees its three buffers
    FrameCommands = UploadCommands = ReadbackCommands = VK_NULL_HANDLE;
    if (Allocator)
        vmaDestroyAllocator(Allocator);
    Allocator = nullptr;
    vkDestroyDevice(Device, nullptr);
    Device = VK_NULL_HANDLE;
    DepthFormat = VK_FORMAT_UNDEFINED;
}
