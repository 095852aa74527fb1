// The backend operations of a started device, each handed to the Direct3D half. The base calls
// them only between a successful BackendInit and BackendShutdown.
#include "CoreGlobals.h"
#include "Seam/VoD3D12Seam.h"
#include "VoD3D12RenderDevice.h"
#include "VoOutputDevice.h"
#include "VoTexture.h"

namespace
{
// Stops at the check when an operation arrives without a Direct3D half, instead of calling through
// null.
FD3D12Backend& Started(FD3D12Backend* Direct3D)
{
    check(Direct3D);
    return *Direct3D;
}
}

// Tests the pointer itself instead of using Started, so a wait before start-up or after shutdown
// does nothing.
void UD3D12RenderDevice::BackendWaitIdle()
{
    if (Direct3D)
        Direct3D->WaitIdle();
}

void UD3D12RenderDevice::BackendBeginFrame(FPlane ScreenClear)
{
    // Each channel as the byte the rest of the device makes of a colour, over 255; alpha 0.
    FColor Clear;
    MakeColorFromPlane(Clear, ScreenClear);
    // Dividing by 255 maps the byte 255 to exactly 1.0, and 51 to 0.2.
    const float Color[4] = {Clear.R / 255.0f, Clear.G / 255.0f, Clear.B / 255.0f, 0.0f};
    Started(Direct3D).BeginFrame(Color);
}

void UD3D12RenderDevice::BackendPresent(UBOOL Blit)
{
    Started(Direct3D).Present(Blit != 0);
}

void UD3D12RenderDevice::BackendClearDepth()
{
    Started(Direct3D).ClearDepth();
}

void UD3D12RenderDevice::BackendSetState(const FHardwareState& NewState)
{
    Started(Direct3D).SetState(NewState);
}

void UD3D12RenderDevice::BackendDrawBatch(UBOOL Lines)
{
    // The batch's own counters say how much to draw, not the sizes of the arrays.
    Started(Direct3D).DrawBatch(Lines != 0, BatchVertices.GetData(), static_cast<uint32_t>(BatchVertexCount),
                                BatchIndices.GetData(), static_cast<uint32_t>(BatchIndexCount));
}

UBOOL UD3D12RenderDevice::BackendReadPixels(TArray<uint32_t>& Pixels)
{
    // The seam speaks in standard types, so the pixels arrive in a vector and are copied to the
    // engine's array. A failed read returns before Pixels is touched.
    std::vector<uint32_t> Read;
    if (!Started(Direct3D).ReadPixels(Read))
        return 0;
    // Emptied first so that Add, which appends, leaves exactly as many elements as were read; the
    // copy below then overwrites them all.
    Pixels.Empty(static_cast<int32_t>(Read.size()));
    Pixels.Add(static_cast<int32_t>(Read.size()));
    appMemcpy(Pixels.GetData(), Read.data(), Read.size() * sizeof(uint32_t));
    return 1;
}

FHardwareTexture* UD3D12RenderDevice::BackendCreateTexture(uint64_t CacheId, UBOOL Compressed, int32_t Width,
                                                           int32_t Height, int32_t MipCount)
{
    return Started(Direct3D).CreateTexture(CacheId, Compressed != 0, Width, Height, MipCount);
}

void UD3D12RenderDevice::BackendBeginTextureUpdate(FHardwareTexture* Texture)
{
    Started(Direct3D).BeginTextureUpdate(Texture);
}

// Pitch is an output and can exceed BytesPerRow, as Direct3D 12 copies need rows aligned to 256
// bytes. Callers must step from row to row by Pitch.
uint8_t* UD3D12RenderDevice::BackendLockTextureMip(FHardwareTexture* Texture, int32_t Mip, int32_t BytesPerRow,
                                                   int32_t Rows, int32_t& Pitch)
{
    return Started(Direct3D).LockTextureMip(Texture, Mip, BytesPerRow, Rows, Pitch);
}

void UD3D12RenderDevice::BackendEndTextureUpdate(FHardwareTexture* Texture)
{
    Started(Direct3D).EndTextureUpdate(Texture);
}

void UD3D12RenderDevice::BackendDestroyTexture(FHardwareTexture* Texture)
{
    Started(Direct3D).DestroyTexture(Texture);
}
