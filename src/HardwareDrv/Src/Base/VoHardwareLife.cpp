// The hardware device's start, resolution changes and end.
#include <cstring>

#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoHardwareRenderDevice.h"
#include "Batch/VoPolyFlags.h"
#include "VoViewportWindow.h"

// The backend comes up only on a viewport that has an SDL window; a failed start is shut down
// at once, since BackendShutdown is safe after any failure.
UBOOL UHardwareRenderDevice::Init(UViewport* InViewport, int32_t NewX, int32_t NewY, int32_t NewColorBytes,
                                  UBOOL Fullscreen)
{
    Viewport = InViewport;
    ColorScale = 0.0f;
    CompressedTextures = 0;
    RendererWord = 0;
    LoadsTextureData = 0;
    SDL_Window* ViewportWindow = FindViewportWindow(InViewport);
    if (!ViewportWindow)
    {
        GLog->Logf(NAME_Init, "%s: the viewport has no window", BackendName());
        return 0;
    }
    Window = ViewportWindow;
    TracedActive = 0;
    if (!BackendInit(InViewport, NewX, NewY))
    {
        BackendShutdown();
        return 0;
    }
    if (UnclampedLightMapsOn)
        GLog->Logf(NAME_Init, "%s: light past the original's ceiling on", BackendName());
    MakeWhiteTexture();
    DepthMappingBias = DEPTH_BIAS;
    DepthMappingScale = DEPTH_SCALE;
    if (SetRes(NewX, NewY, NewColorBytes, Fullscreen))
        return 1;
    BackendShutdown();
    return 0;
}

void UHardwareRenderDevice::MakeWhiteTexture()
{
    WhiteTexture = BackendCreateTexture(0, 0, 1, 1, 1);
    BackendBeginTextureUpdate(WhiteTexture);
    int32_t Pitch = 0;
    uint8_t* Texel = BackendLockTextureMip(WhiteTexture, 0, 4, 1, Pitch);
    const uint32_t OpaqueWhite = 0xFFFFFFFFu;
    std::memcpy(Texel, &OpaqueWhite, sizeof(OpaqueWhite));
    BackendEndTextureUpdate(WhiteTexture);
}

// A refused resize leaves the device as it was.
UBOOL UHardwareRenderDevice::SetRes(int32_t NewX, int32_t NewY, int32_t NewColorBytes, UBOOL Fullscreen)
{
    const uint32_t Flags = BackendWindowFlags() | (Fullscreen ? UViewport::BLIT_Fullscreen : 0u);
    if (UBOOL Resized = Viewport->ResizeViewport(Flags, NewX, NewY, NewColorBytes); !Resized)
        return Resized;
    SizeCheckPending = 1;
    ResetRenderState();
    Flush(1);
    return 1;
}

// Depth writes are on after the reset, and the remembered flags say so (the depth-write bit):
// remembering 0 would keep the first translucent polygons from turning depth writes off,
// since SetBlendState changes them only when that bit changes.
void UHardwareRenderDevice::ResetRenderState()
{
    FHardwareRenderState& State = RenderState;
    const FTextureStage Stages[2] = {State.Stages[0], State.Stages[1]};
    State = FHardwareRenderState();
    State.Stages[0] = Stages[0];
    State.Stages[1] = Stages[1];
    State.Stages[0].MipMapped = 1;
    State.Stages[1].MipMapped = 1;
    State.LastPolyFlags = PolyFlag::DepthWrite;
    FogInputs.FogEndGiven = 0.0f;
    FogInputs.FogColorGiven = FColor();
    FogInputs.FogToBlack = 0;
}

void UHardwareRenderDevice::Exit()
{
    BackendShutdown();
}

void UHardwareRenderDevice::ShutdownAfterError()
{
    GLog->Logf(NAME_Exit, "%s::ShutdownAfterError", GetClass()->GetName());
    BackendShutdown();
    URenderDevice::ShutdownAfterError();
}

UBOOL UHardwareRenderDevice::SetColorScale(float Scale)
{
    ColorScale = Scale;
    return 1;
}
