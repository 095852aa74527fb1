// Frames, flushes and the texture records' way out.
#include <algorithm>

#include "VoClientClasses.h"
#include "VoHardwareRenderDevice.h"

namespace
{
// The present pass raises colours to 1 / (brightness x 2.5).
constexpr float GAMMA_PER_BRIGHTNESS = 2.5f;
// The BRIGHTNESS command's first step above 0. A brightness of 0 (the client's default, and
// where the command wraps to) would raise to an infinite power and draw black: it presents as
// this, the darkest setting that still shows the frame.
constexpr float LEAST_PRESENTED_BRIGHTNESS = 0.1f;
}

void UHardwareRenderDevice::Lock(FPlane InFlashScale, FPlane InFlashFog, FPlane ScreenClear, uint32_t InLockFlags,
                                 uint8_t* InHitData, int32_t* InHitSize)
{
    LockFlags = InLockFlags;
    FlashScale = InFlashScale;
    FlashFog = InFlashFog;
    HitData = InHitData;
    HitSize = InHitSize;
    Stats = FHardwareStats();
    TraceData = 0;
    if (TracedActive)
        BeginTracedFrame();
    BackendBeginFrame(ScreenClear);
    StateValid = 0;
    Locked = 1;
}

void UHardwareRenderDevice::Unlock(UBOOL Blit)
{
    DrawPendingBatch();
    if (TracedActive)
    {
        FinishTracedFrame();
        BackendTraceFrame();
    }
    Locked = 0;
    BackendPresent(Blit);
    if (HitSize)
        *HitSize = 0;
}

void UHardwareRenderDevice::ClearDepth(FSceneFrame*)
{
    DrawPendingBatch();
    BackendClearDepth();
}

// While a frame is locked or an upload is open the GPU may still read the records: they wait
// on the pending list for the backend's next frame wait.
void UHardwareRenderDevice::Flush(UBOOL)
{
    if (BackendIsReady())
    {
        for (int32_t i = 0; i < TextureCache.Num(); i++)
            PendingDestruction.AddItem(TextureCache.ValueAt(i));
        TextureCache.Empty();
        if (!Locked && !UploadOpen)
        {
            BackendWaitIdle();
            DestroyPendingTextures();
        }
    }
    ForgetStageTextures();
    PrecacheOnFlush = UsePrecache;
    if (UClient* Client = Viewport ? Cast<UClient>(Viewport->GetOuter()) : nullptr)
        Gamma = std::max(Client->Brightness, LEAST_PRESENTED_BRIGHTNESS) * GAMMA_PER_BRIGHTNESS;
}

void UHardwareRenderDevice::ForgetStageTextures()
{
    for (FTextureStage& Stage : RenderState.Stages)
    {
        Stage.CacheId = 0;
        Stage.Texture = nullptr;
        Stage.Color = FPlane(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void UHardwareRenderDevice::ReleaseAllTextures()
{
    for (int32_t i = 0; i < TextureCache.Num(); i++)
        PendingDestruction.AddItem(TextureCache.ValueAt(i));
    if (WhiteTexture)
        PendingDestruction.AddItem(WhiteTexture);
    WhiteTexture = nullptr;
    TextureCache.Empty();
    DestroyPendingTextures();
    ForgetStageTextures();
}

void UHardwareRenderDevice::DestroyPendingTextures()
{
    for (int32_t i = 0; i < PendingDestruction.Num(); i++)
        BackendDestroyTexture(PendingDestruction(i));
    PendingDestruction.Empty();
}
