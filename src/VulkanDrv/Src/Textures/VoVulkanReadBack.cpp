// The read-back of the last finished frame: synchronous, it waits for the last frame, copies
// the scene image into host memory with a submission of its own, waits for that, and leaves
// nothing outstanding.
#include <cstring>

#include "CoreGlobals.h"
#include "Device/VoVulkanRenderDevice.h"
#include "VoOutputDevice.h"

namespace
{
// The buffer the scene image is copied into, released however the read-back ends.
struct FReadbackBuffer
{
    // The constructor runs vmaCreateBuffer with this allocator and the destructor needs the same
    // one, so it is kept beside the handles.
    VmaAllocator Allocator;
    VkBuffer Buffer = VK_NULL_HANDLE;
    VmaAllocation Allocation = nullptr;
    VmaAllocationInfo Info{};

    FReadbackBuffer(VmaAllocator InAllocator, VkDeviceSize Bytes) : Allocator(InAllocator)
    {
        VkBufferCreateInfo BufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
        BufferInfo.size = Bytes;
        BufferInfo.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        VmaAllocationCreateInfo Memory{};
        Memory.usage = VMA_MEMORY_USAGE_AUTO;
        // The mapped flag keeps a host pointer in Info.pMappedData for the buffer's whole life.
        // Random host access asks for memory the CPU reads well, which may not be coherent, hence
        // the invalidate before the pixels are read.
        Memory.flags = VMA_ALLOCATION_CREATE_MAPPED_BIT | VMA_ALLOCATION_CREATE_HOST_ACCESS_RANDOM_BIT;
        // On failure Buffer is null, which is what the caller tests and what makes the destructor
        // skip the release.
        if (!VulkanCheck(vmaCreateBuffer(Allocator, &BufferInfo, &Memory, &Buffer, &Allocation, &Info), "vmaCreateBuffer"))
            Buffer = VK_NULL_HANDLE;
    }
    ~FReadbackBuffer()
    {
        if (Buffer)
            vmaDestroyBuffer(Allocator, Buffer, Allocation);
    }
    // A copy would own the same handles, and both destructors would destroy one buffer.
    FReadbackBuffer(const FReadbackBuffer&) = delete;
    FReadbackBuffer& operator=(const FReadbackBuffer&) = delete;
};
}

// Expects the scene image in the shader-read-only layout and puts it back there, so code that
// samples it afterwards needs no change.
void UVulkanRenderDevice::RecordReadback(VkBuffer Buffer)
{
    VkCommandBufferBeginInfo Begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    Begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(ReadbackCommands, &Begin);
    // Earlier sampling only read the image, so waiting for the fragment stage is enough and there
    // is no write to make available.
    ImageBarrier(ReadbackCommands, SceneImage, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                 VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_NONE,
                 VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT, 1);
    // The zeroed row length and image height mean tightly packed rows, so the copy fills exactly
    // FrameWidth x FrameHeight texels of four bytes.
    VkBufferImageCopy Copy{};
    Copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    Copy.imageExtent = {static_cast<uint32_t>(FrameWidth), static_cast<uint32_t>(FrameHeight), 1};
    vkCmdCopyImageToBuffer(ReadbackCommands, SceneImage, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, Buffer, 1, &Copy);
    ImageBarrier(ReadbackCommands, SceneImage, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_NONE,
                 VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_NONE, 1);
    // Waiting on the fence does not by itself make the copy's writes visible to the CPU; this
    // barrier to the host stage does.
    VkMemoryBarrier2 ToHost{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    ToHost.srcStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
    ToHost.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    ToHost.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
    ToHost.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
    VkDependencyInfo Dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    Dependency.memoryBarrierCount = 1;
    Dependency.pMemoryBarriers = &ToHost;
    vkCmdPipelineBarrier2(ReadbackCommands, &Dependency);
    vkEndCommandBuffer(ReadbackCommands);
}

// Returns 0 and leaves Pixels as it was when the buffer or the submission fails. On success Pixels
// holds one 32-bit texel per pixel, row after row.
UBOOL UVulkanRenderDevice::BackendReadPixels(TArray<uint32_t>& Pixels)
{
    // The submission below borrows FrameFence, which must be unsignalled and not in use, so the
    // last frame has to be finished with it first.
    WaitForFrame();
    const int32_t Count = FrameWidth * FrameHeight;
    // The count is widened before the multiplication: 1920 x 1080 gives 2073600 texels and 8294400
    // bytes.
    FReadbackBuffer Readback(Allocator, VkDeviceSize(Count) * sizeof(uint32_t));
    if (!Readback.Buffer)
        return 0;
    RecordReadback(Readback.Buffer);
    VkCommandBufferSubmitInfo Commands{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    Commands.commandBuffer = ReadbackCommands;
    VkSubmitInfo2 Submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    Submit.commandBufferInfoCount = 1;
    Submit.pCommandBufferInfos = &Commands;
    // After a failed submission nothing would signal the fence and the wait below would never end,
    // so this path leaves before it.
    if (!VulkanCheck(vkQueueSubmit2(Queue, 1, &Submit, FrameFence), "vkQueueSubmit2"))
    {
        vkResetCommandBuffer(ReadbackCommands, 0);
        return 0;
    }
    vkWaitForFences(Device, 1, &FrameFence, VK_TRUE, UINT64_MAX);
    // The fence goes back unsignalled, ready for the next submission that uses it.
    vkResetFences(Device, 1, &FrameFence);
    vkResetCommandBuffer(ReadbackCommands, 0);
    vmaInvalidateAllocation(Allocator, Readback.Allocation, 0, VK_WHOLE_SIZE);
    Pixels.Empty();
    Pixels.Add(Count);
    std::memcpy(&Pixels(0), Readback.Info.pMappedData, size_t(Count) * sizeof(uint32_t));
    return 1;
}
