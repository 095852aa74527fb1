// The Vulkan device's texture record: the base's part, then the image, its view and its
// descriptor sets. An image is in the shader-read-only layout whenever a frame may sample it;
// an update moves it to transfer-destination and back, from undefined the first time.
#pragma once

#include <volk.h>

#include <vk_mem_alloc.h>

#include "Device/VoVulkanRenderDevice.h"
#include "VoHardwareTypes.h"

struct FVulkanTexture : FHardwareTexture
{
    VkImage Image = VK_NULL_HANDLE;
    VmaAllocation Allocation = nullptr;
    VkImageView View = VK_NULL_HANDLE; // 2-D, colour, every mip, one layer
    VkDescriptorSet Sets[UVulkanRenderDevice::SAMPLER_COUNT] = {}; // by sampler index, made on first use
    VkDescriptorPool SetPools[UVulkanRenderDevice::SAMPLER_COUNT] = {};
    UBOOL Uploaded = 0; // written at least once: the contents are in the shader-read-only layout
};

// The texels a mip of a Width x Height texture covers: each side halved per level, never below 1.
inline VkExtent3D VulkanMipExtent(int32_t Width, int32_t Height, int32_t Mip)
{
    const int32_t W = Width >> Mip, H = Height >> Mip;
    return {static_cast<uint32_t>(W > 1 ? W : 1), static_cast<uint32_t>(H > 1 ? H : 1), 1};
}
