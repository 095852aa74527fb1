// Texture descriptor sets: one per texture and sampler variant, made on first use and freed with
// the texture, from pools of 1024 that live until shutdown. The newest pool is tried first, so
// that sets freed in old pools are reused only when the newer ones are full.
#include "CoreGlobals.h"
#include "Device/VoVulkanRenderDevice.h"
#include "Textures/VoVulkanTexture.h"
#include "VoOutputDevice.h"
#include "VoTextureSets.h"

namespace
{
// Both the number of sets in a pool and the number of its descriptors, as each set holds one.
constexpr uint32_t SETS_PER_POOL = 1024;

// A full pool is an expected answer, so it comes back as null without being reported; Result keeps
// the reason for a caller that has no other pool to try.
VkDescriptorSet AllocateFrom(VkDevice Device, VkDescriptorPool Pool, VkDescriptorSetLayout Layout, VkResult& Result)
{
    VkDescriptorSetAllocateInfo Info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    Info.descriptorPool = Pool;
    Info.descriptorSetCount = 1;
    Info.pSetLayouts = &Layout;
    VkDescriptorSet Set = VK_NULL_HANDLE;
    Result = vkAllocateDescriptorSets(Device, &Info, &Set);
    return Result == VK_SUCCESS ? Set : VK_NULL_HANDLE;
}
}

// Texture must not be null and must really be an FVulkanTexture. One index picks the sampler, the
// cached set and the pool it came from, so the three stay in step.
VkDescriptorSet UVulkanRenderDevice::GetTextureSet(FHardwareTexture* Texture, int32_t SamplerIndex)
{
    auto* Record = static_cast<FVulkanTexture*>(Texture);
    if (!Record->Sets[SamplerIndex])
        Record->Sets[SamplerIndex] = AllocTextureSet(Record->View, Samplers[SamplerIndex], Record->SetPools[SamplerIndex]);
    return Record->Sets[SamplerIndex];
}

// Pool receives the pool the set came from, which is needed to free the set later.
VkDescriptorSet UVulkanRenderDevice::AllocTextureSet(VkImageView View, VkSampler Sampler, VkDescriptorPool& Pool)
{
    VkResult Result = VK_SUCCESS;
    VkDescriptorSet Set = AllocateFromNewestPool(
        DescriptorPools, [&](VkDescriptorPool Tried) { return AllocateFrom(Device, Tried, TextureSetLayout, Result); },
        Pool);
    // Reached when every pool is full, and for the very first set, when there are no pools yet.
    if (!Set)
    {
        const VkDescriptorPoolSize Size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, SETS_PER_POOL};
        VkDescriptorPoolCreateInfo Info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        // Without this flag sets could not be freed one by one, only by resetting the whole pool.
        Info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
        Info.maxSets = SETS_PER_POOL;
        Info.poolSizeCount = 1;
        Info.pPoolSizes = &Size;
        if (!VulkanCheck(vkCreateDescriptorPool(Device, &Info, nullptr, &Pool), "vkCreateDescriptorPool"))
            appErrorf("Vulkan: out of descriptor pools");
        DescriptorPools.AddItem(Pool);
        Set = AllocateFrom(Device, Pool, TextureSetLayout, Result);
        if (!VulkanCheck(Result, "vkAllocateDescriptorSets"))
            appErrorf("Vulkan: out of descriptor sets");
    }
    // The image must be in this layout whenever a draw samples it.
    const VkDescriptorImageInfo Image{Sampler, View, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet Write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    Write.dstSet = Set;
    Write.dstBinding = 0;
    Write.descriptorCount = 1;
    Write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    Write.pImageInfo = &Image;
    // No command buffer uses the new set yet, so it can be written without waiting.
    vkUpdateDescriptorSets(Device, 1, &Write, 0, nullptr);
    return Set;
}
