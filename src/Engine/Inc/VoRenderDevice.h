// The render device: the abstract device that every viewport owns and hands its frames to.
// The null, hardware and graphics-API devices derive from it; the texture lock reads its
// detail and texture-loading words.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoSystemClass.h"

struct FSceneFrame;
struct FSurfaceInfo;
struct FSurfaceFacet;
struct FTransVertex;
struct FSpanBuffer;
struct FTextureInfo;
struct FTraceLightInfo;
struct FTraceSurfaceLight;
struct FTraceTriangle;
struct FTraceMeshLighting;

// Each detail switch is a 32-bit word with its bool in bit 0, which the static constructor
// declares as a bool setting (ini values True and False). A package lays a run of bools out in
// one word, so no package declares this class: it stays compiled-in, and the device classes of
// the driver packages derive from it.
#define VO_PROPERTIES_URenderDevice(V, B, BOOLS)                                                                \
    V(Object, UViewport, Viewport, 1, 0, N)                                                                     \
    V(Str, _, Description, 1, CPF_Config, N)                                                                    \
    V(Int, _, DescFlags, 1, CPF_Config, N)                                                                      \
    V(Int, _, CapabilityWords, 4, 0, N) /* chosen: read by the renderer and the viewport */                     \
    V(Int, _, VolumetricLighting, 1, CPF_Config, N)                                                             \
    V(Int, _, ShinySurfaces, 1, CPF_Config, N)                                                                  \
    V(Int, _, Coronas, 1, CPF_Config, N)                                                                        \
    V(Int, _, HighDetailActors, 1, CPF_Config, N)                                                               \
    V(Int, _, CompressedTextures, 1, 0, N)                                                                      \
    V(Int, _, PrecacheOnFlush, 1, 0, N)                                                                         \
    V(Int, _, RendererWord, 1, 0, N) /* chosen: its meaning belongs to the renderer */                          \
    V(Int, _, LoadsTextureData, 1, 0, N) /* chosen: non-zero, the device loads mip data itself */               \
    V(Int, _, DetailTextures, 1, CPF_Config, N)                                                                 \
    V(Int, _, MinLOD, 1, 0, N) /* chosen: the smallest first mip a texture lock may use */                      \
    V(Int, _, DeviceReserved, 16, 0, N) /* chosen: the device's words nobody reads, to its 232 bytes */

class URenderDevice : public USubsystem
{
    DECLARE_CLASS(URenderDevice, USubsystem)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_URenderDevice)

    // Declares the seven common settings of category "Client" in their order.
    static void StaticConstructor(UObject* DefaultObject);

    // "GetDetailTextures" and "ToggleDetailTextures"; a device's own Exec falls back here.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    // The operations after those of the subsystem, in table order; those with a body are the
    // defaults a device may keep.
    virtual void InitHook() {}
    virtual UBOOL Init(UViewport* InViewport, int32_t NewX, int32_t NewY, int32_t NewColorBytes,
                       UBOOL Fullscreen) = 0;
    virtual UBOOL SetRes(int32_t NewX, int32_t NewY, int32_t NewColorBytes, UBOOL Fullscreen) = 0;
    virtual void Exit() = 0;
    virtual void Flush(UBOOL AllowPrecache) = 0;
    virtual void Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t LockFlags,
                      uint8_t* HitData, int32_t* HitSize) = 0;
    virtual void Unlock(UBOOL Blit) = 0;
    virtual void DrawSurface(FSceneFrame* Frame, FSurfaceInfo& Surface, FSurfaceFacet& Facet) = 0;
    virtual void DrawGouraudPolygon(FSceneFrame* Frame, FTextureInfo& Info, FTransVertex** Pts, int32_t NumPts,
                                    uint32_t PolyFlags, FSpanBuffer* Span) = 0;
    virtual void DrawTile(FSceneFrame* Frame, FTextureInfo& Info, float X, float Y, float XL, float YL, float U,
                          float V, float UL, float VL, FSpanBuffer* Span, float Z, FPlane Color, FPlane Fog,
                          uint32_t PolyFlags) = 0;
    // A world-space line: projected and cut at the eye's near depth (orthographic maps draw an
    // end-on line as a dot while zoomed in), then Draw2DClippedLine.
    virtual void Draw3DLine(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, FVector P1, FVector P2);
    // A screen-space line (x, y in pixels, z = 1 / depth) cut to the frame, then Draw2DLine.
    virtual void Draw2DClippedLine(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, FVector P1, FVector P2);
    virtual void Draw2DLine(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, FVector P1, FVector P2) = 0;
    virtual void Draw2DPoint(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, float X1, float Y1, float X2,
                             float Y2, float Z) = 0;
    virtual void ClearDepth(FSceneFrame* Frame) = 0;
    virtual void PushHit(const uint8_t* Data, int32_t Count) = 0;
    virtual void PopHit(int32_t Count, UBOOL Force) = 0;
    virtual void GetStats(char* Result) = 0;
    virtual void ReadPixels(FColor* Pixels) = 0;
    virtual void DrawScreenFlash() {}
    virtual void EnableDistanceFog(UBOOL Enable, UBOOL FogToBlack) = 0;
    virtual UBOOL SetDistanceFog(float FogEnd, FPlane FogColor) = 0;
    virtual UBOOL SetColorScale(float Scale) = 0;
    virtual UBOOL QueryValue(float Value) = 0;
    virtual UBOOL SetBlendMode(int32_t Type) = 0;
    // The frame whose projection was just computed (the scene frame's last step).
    virtual void FrameHook(FSceneFrame*) {}
    virtual void EndHook() {}
    virtual void PrecacheTexture(FTextureInfo&, uint32_t) {}
    virtual UBOOL TracedShadowsActive() { return 0; }
    virtual void SetTraceLevel(FSceneFrame*, FTraceLightInfo*, int32_t) {}
    virtual void BeginTraceFrame(FSceneFrame*, AActor*, int32_t, FTraceSurfaceLight*, int32_t) {}
    virtual void AddTraceMesh(FSceneFrame*, AActor*, FVector*, int32_t, FTraceTriangle*, int32_t) {}
    virtual void SetTraceLights(FSceneFrame*, FTraceMeshLighting*) {}
    virtual void ForgetTraceLevel(ULevel*) {}
    virtual UBOOL CanTraceShadows() { return 0; }
    // Whether light maps and vertex light may exceed full brightness.
    virtual UBOOL UnclampedLightMaps() { return 0; }
};
VO_CLASS_SCHEMA(URenderDevice)
static_assert(sizeof(URenderDevice) == 232, "the script class RenderDevice is 232 bytes");

// The render device that the platform viewport started last (null before and after): the
// canvas's portals clear its depth.
extern URenderDevice* GRenderDevice;
