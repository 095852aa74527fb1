// The null render device of package NullDrv: it draws nothing, reads back black frames and
// answers every query as a device without features does. Servers, tests and windows without a
// device use it. It has no fields of its own, so its size is the render device's.
#pragma once

#include "VoClassSchema.h"
#include "VoRenderDevice.h"

class UNullRenderDevice;

// C(Class, Super, ClassFlags, Within, Config, StaticConstructor), as VO_ENGINE_CLASSES.
#define VO_NULLDRV_CLASSES(C) C(UNullRenderDevice, URenderDevice, CLASS_Config, UObject, System, Default)

// The package name text of every record of the NullDrv package.
extern char GNullDrvPackage[];

class UNullRenderDevice : public URenderDevice
{
    DECLARE_CLASS(UNullRenderDevice, URenderDevice)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // Keeps the viewport, says that nothing is drawn, and sizes the viewport through SetRes.
    UBOOL Init(UViewport* InViewport, int32_t NewX, int32_t NewY, int32_t NewColorBytes, UBOOL Fullscreen) override;
    // Asks the viewport to resize, full screen or windowed; a temporary viewport stays one.
    UBOOL SetRes(int32_t NewX, int32_t NewY, int32_t NewColorBytes, UBOOL Fullscreen) override;
    void Exit() override {}
    void Flush(UBOOL) override {}
    // A frame drawn for picking hits nothing.
    void Lock(FPlane, FPlane, FPlane, uint32_t, uint8_t*, int32_t* HitSize) override;
    void Unlock(UBOOL) override {}
    void DrawSurface(FSceneFrame*, FSurfaceInfo&, FSurfaceFacet&) override {}
    void DrawGouraudPolygon(FSceneFrame*, FTextureInfo&, FTransVertex**, int32_t, uint32_t, FSpanBuffer*) override {}
    void DrawTile(FSceneFrame*, FTextureInfo&, float, float, float, float, float, float, float, float, FSpanBuffer*,
                  float, FPlane, FPlane, uint32_t) override
    {
    }
    void Draw2DLine(FSceneFrame*, FPlane, uint32_t, FVector, FVector) override {}
    void Draw2DPoint(FSceneFrame*, FPlane, uint32_t, float, float, float, float, float) override {}
    void ClearDepth(FSceneFrame*) override {}
    void PushHit(const uint8_t*, int32_t) override {}
    void PopHit(int32_t, UBOOL) override {}
    void GetStats(char* Result) override { *Result = 0; }
    // A black frame of the viewport's size.
    void ReadPixels(FColor* Pixels) override;
    void EnableDistanceFog(UBOOL, UBOOL) override {}
    // No distance fog: the renderer clears its frame's fog.
    UBOOL SetDistanceFog(float, FPlane) override { return 0; }
    UBOOL SetColorScale(float) override { return 1; }
    UBOOL QueryValue(float) override { return 0; }
    UBOOL SetBlendMode(int32_t) override { return 1; }
};
VO_CLASS_SCHEMA_OF(UNullRenderDevice, VO_NO_PROPERTIES)
static_assert(sizeof(UNullRenderDevice) == 232, "the script class NullRenderDevice is 232 bytes");
