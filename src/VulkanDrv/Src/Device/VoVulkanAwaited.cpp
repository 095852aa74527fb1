// The Vulkan device's operations whose owners have not landed: the frame, state and drawing,
// textures and read-back, and the traced-shadow pass. Until then the device starts and shuts
// down fully but shows nothing: each frame operation warns once, the first time it is reached,
// so that a log shows what is missing. Textures are kept in plain memory so that the base's
// cache works on them; the traced-shadow pass can't be made, so traced shadows turn themselves
// off at start-up with their log line.
#include <vector>

#include "VoAwaited.h"
#include "VoClientClasses.h"
#include "VoVulkanRenderDevice.h"

namespace
{
// A texture record whose mips live in plain memory, one block for the mip last locked.
struct FPlainTexture : FHardwareTexture
{
    std::vector<uint8_t> Texels;
};
}

// No submission is ever outstanding before frames are drawn.
void UVulkanRenderDevice::WaitForFrame()
{
}

void UVulkanRenderDevice::BackendBeginFrame(FPlane)
{
    static bool Announced = false;
    appAnnounceAwaited(Announced, "UVulkanRenderDevice::BackendBeginFrame");
    FrameWidth = Viewport->SizeX > 1 ? Viewport->SizeX : 1;
    FrameHeight = Viewport->SizeY > 1 ? Viewport->SizeY : 1;
    FramePresented = 0;
}

void UVulkanRenderDevice::BackendPresent(UBOOL)
{
    static bool Announced = false;
    appAnnounceAwaited(Announced, "UVulkanRenderDevice::BackendPresent");
    FramePresented = 1;
}

void UVulkanRenderDevice::BackendClearDepth()
{
    static bool Announced = false;
    appAnnounceAwaited(Announced, "UVulkanRenderDevice::BackendClearDepth");
}

void UVulkanRenderDevice::BackendSetState(const FHardwareState&)
{
    static bool Announced = false;
    appAnnounceAwaited(Announced, "UVulkanRenderDevice::BackendSetState");
}

void UVulkanRenderDevice::BackendDrawBatch(UBOOL)
{
    static bool Announced = false;
    appAnnounceAwaited(Announced, "UVulkanRenderDevice::BackendDrawBatch");
}

UBOOL UVulkanRenderDevice::BackendReadPixels(TArray<uint32_t>&)
{
    static bool Announced = false;
    appAnnounceAwaited(Announced, "UVulkanRenderDevice::BackendReadPixels");
    return 0;
}

FHardwareTexture* UVulkanRenderDevice::BackendCreateTexture(uint64_t CacheId, UBOOL Compressed, int32_t Width,
                                                           int32_t Height, int32_t MipCount)
{
    static bool Announced = false;
    appAnnounceAwaited(Announced, "UVulkanRenderDevice::BackendCreateTexture");
    auto* Texture = new FPlainTexture;
    Texture->CacheId = CacheId;
    Texture->Compressed = Compressed;
    Texture->Width = Width;
    Texture->Height = Height;
    Texture->MipCount = MipCount;
    return Texture;
}

void UVulkanRenderDevice::BackendBeginTextureUpdate(FHardwareTexture*)
{
}

uint8_t* UVulkanRenderDevice::BackendLockTextureMip(FHardwareTexture* Texture, int32_t, int32_t BytesPerRow,
                                                    int32_t Rows, int32_t& Pitch)
{
    auto* Plain = static_cast<FPlainTexture*>(Texture);
    Pitch = BytesPerRow;
    Plain->Texels.resize(static_cast<size_t>(BytesPerRow) * static_cast<size_t>(Rows));
    return Plain->Texels.data();
}

void UVulkanRenderDevice::BackendEndTextureUpdate(FHardwareTexture*)
{
}

void UVulkanRenderDevice::BackendDestroyTexture(FHardwareTexture* Texture)
{
    delete static_cast<FPlainTexture*>(Texture);
}

UBOOL UVulkanRenderDevice::CreateTraceSetLayout()
{
    return 0;
}

UBOOL UVulkanRenderDevice::CreateTracedShadowObjects()
{
    return 0;
}

void UVulkanRenderDevice::ReleaseTracedShadowObjects()
{
}
