// Textures as Vulkan images. The base's texture cache decides what to upload and when; here
// each update is recorded into UploadCommands from upload memory and runs at the start of the
// next frame's submission, ahead of the frame's own commands.
#include "CoreGlobals.h"
#include "Device/VoVulkanRenderDevice.h"
#include "VoOutputDevice.h"
#include "VoVulkanTexture.h"

namespace
{
constexpr uint32_t UPLOAD_ALIGNMENT = 16;
}

// An image or a view that can't be had leaves a texture that can't be drawn: both end the program.
FHardwareTexture* UVulkanRenderDevice::BackendCreateTexture(uint64_t CacheId, UBOOL Compressed, int32_t Width,
                                                           int32_t Height, int32_t MipCount)
{
    auto* Texture = new FVulkanTexture;
    Texture->CacheId = CacheId;
    Texture->Compressed = Compressed;
    Texture->Width = Width;
    Texture->Height = Height;
    Texture->MipCount = MipCount;
    const VkFormat Format = Compressed ? VK_FORMAT_BC1_RGBA_UNORM_BLOCK : VK_FORMAT_B8G8R8A8_UNORM;
    VkImageCreateInfo Info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    Info.imageType = VK_IMAGE_TYPE_2D;
    Info.format = Format;
    Info.extent = {static_cast<uint32_t>(Width), static_cast<uint32_t>(Height), 1};
    Info.mipLevels = static_cast<uint32_t>(MipCount);
    Info.arrayLayers = 1;
    Info.samples = VK_SAMPLE_COUNT_1_BIT;
    Info.tiling = VK_IMAGE_TILING_OPTIMAL;
    Info.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    Info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VmaAllocationCreateInfo Memory{};
    Memory.usage = VMA_MEMORY_USAGE_AUTO_PREFER_DEVICE;
    if (!VulkanCheck(vmaCreateImage(Allocator, &Info, &Memory, &Texture->Image, &Texture->Allocation, nullptr),
                     "vmaCreateImage"))
        appErrorf("Vulkan: out of memory for a %ix%i texture", Width, Height);
    Texture->View = CreateImageView(Texture->Image, Format, VK_IMAGE_ASPECT_COLOR_BIT, static_cast<uint32_t>(MipCount),
                                    EVulkanStartFault::TextureView);
    if (!Texture->View)
    {
        vmaDestroyImage(Allocator, Texture->Image, Texture->Allocation);
        delete Texture;
        appErrorf("Vulkan: out of memory for a %ix%i texture", Width, Height);
    }
    return Texture;
}

void UVulkanRenderDevice::BackendBeginTextureUpdate(FHardwareTexture* Texture)
{
    auto* Record = static_cast<FVulkanTexture*>(Texture);
    BeginUploads();
    ImageBarrier(UploadCommands, Record->Image, VK_IMAGE_ASPECT_COLOR_BIT,
                 Record->Uploaded ? VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_UNDEFINED,
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_NONE,
                 VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, static_cast<uint32_t>(Record->MipCount));
}

// The copy reads the memory only when the submission runs, so what the caller writes after
// this call is what reaches the image.
uint8_t* UVulkanRenderDevice::BackendLockTextureMip(FHardwareTexture* Texture, int32_t Mip, int32_t BytesPerRow,
                                                    int32_t Rows, int32_t& Pitch)
{
    auto* Record = static_cast<FVulkanTexture*>(Texture);
    Pitch = BytesPerRow;
    VkBuffer Buffer = VK_NULL_HANDLE;
    VkDeviceSize Offset = 0;
    uint8_t* Memory = AllocateUpload(static_cast<uint32_t>(BytesPerRow) * static_cast<uint32_t>(Rows),
                                     UPLOAD_ALIGNMENT, Buffer, Offset);
    VkBufferImageCopy Copy{};
    Copy.bufferOffset = Offset;
    Copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, static_cast<uint32_t>(Mip), 0, 1};
    Copy.imageExtent = VulkanMipExtent(Record->Width, Record->Height, Mip);
    vkCmdCopyBufferToImage(UploadCommands, Buffer, Record->Image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &Copy);
    Stats.Uploads++;
    return Memory;
}

void UVulkanRenderDevice::BackendEndTextureUpdate(FHardwareTexture* Texture)
{
    auto* Record = static_cast<FVulkanTexture*>(Texture);
    ImageBarrier(UploadCommands, Record->Image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                 VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT,
                 static_cast<uint32_t>(Record->MipCount));
    Record->Uploaded = 1;
}

// Called only once the GPU no longer uses the texture (after a frame wait, or at shutdown).
void UVulkanRenderDevice::BackendDestroyTexture(FHardwareTexture* Texture)
{
    auto* Record = static_cast<FVulkanTexture*>(Texture);
    for (int32_t k = 0; k < SAMPLER_COUNT; k++)
    {
        if (Record->Sets[k])
            vkFreeDescriptorSets(Device, Record->SetPools[k], 1, &Record->Sets[k]);
    }
    if (Record->View)
        vkDestroyImageView(Device, Record->View, nullptr);
    if (Record->Image)
        vmaDestroyImage(Allocator, Record->Image, Record->Allocation);
    delete Record;
}
