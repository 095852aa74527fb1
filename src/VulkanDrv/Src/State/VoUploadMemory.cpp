// Upload memory: host-visible, host-coherent chunks mapped for good, handed out by a bump
// pointer. Memory handed out in a frame is written by the CPU only before that frame's
// submission and reused only after its fence (WaitForFrame empties every chunk).
#include "CoreGlobals.h"
#include "Device/VoVulkanRenderDevice.h"
#include "VoOutputDevice.h"
#include "VoUploadMemory.h"

uint8_t* UVulkanRenderDevice::AllocateUpload(uint32_t Size, uint32_t Alignment, VkBuffer& Buffer, VkDeviceSize& Offset)
{
    // A chunk without room is passed over for the rest of the frame.
    for (; CurrentChunk < UploadChunks.Num(); CurrentChunk++)
    {
        FVulkanUploadChunk& Chunk = UploadChunks(CurrentChunk);
        const uint64_t Start = UploadOffset(Chunk.Used, Alignment);
        if (Start + Size <= Chunk.Capacity)
        {
            Chunk.Used = static_cast<uint32_t>(Start + Size);
            Buffer = Chunk.Buffer;
            Offset = Start;
            return Chunk.Mapped + Start;
        }
    }
    FVulkanUploadChunk& Chunk = MakeUploadChunk(UploadChunkBytes(Size));
    Chunk.Used = Size;
    Buffer = Chunk.Buffer;
    Offset = 0;
    return Chunk.Mapped;
}

// A new chunk at the end of the list, which becomes the current one; no memory is fatal.
FVulkanUploadChunk& UVulkanRenderDevice::MakeUploadChunk(uint64_t Bytes)
{
    VkBufferCreateInfo Info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    Info.size = Bytes;
    Info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (TracedActive)
        Info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT |
                      VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR;
    Info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo Memory{};
    Memory.usage = VMA_MEMORY_USAGE_AUTO;
    Memory.flags = VMA_ALLOCATION_CREATE_MAPPED_BIT | VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT;
    Memory.requiredFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    FVulkanUploadChunk Chunk;
    VmaAllocationInfo Allocated{};
    if (Bytes > UINT32_MAX ||
        !VulkanCheck(vmaCreateBuffer(Allocator, &Info, &Memory, &Chunk.Buffer, &Chunk.Allocation, &Allocated),
                     "vmaCreateBuffer"))
        appErrorf("Vulkan: out of memory for a frame");
    Chunk.Mapped = static_cast<uint8_t*>(Allocated.pMappedData);
    Chunk.Capacity = static_cast<uint32_t>(Bytes);
    if (TracedActive)
    {
        VkBufferDeviceAddressInfo AddressInfo{VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
        AddressInfo.buffer = Chunk.Buffer;
        Chunk.DeviceAddress = vkGetBufferDeviceAddress(Device, &AddressInfo);
    }
    CurrentChunk = UploadChunks.AddItem(Chunk);
    return UploadChunks(CurrentChunk);
}
