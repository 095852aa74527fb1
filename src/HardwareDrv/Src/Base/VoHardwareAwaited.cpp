// The hardware base's operations whose owners have not landed: the drawing operations,
// statistics and read-back, and the traced frame's steps. A device runs its frames without
// them: nothing is drawn yet, and a drawing operation warns once, the first time it is
// reached, so that a log shows what is still missing.
#include <cstring>

#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoHardwareRenderDevice.h"

namespace
{
void AnnounceOnce(bool& Announced, const char* Step)
{
    if (Announced)
        return;
    Announced = true;
    GLog->Logf(NAME_Warning, "%s is not built yet: it does nothing", Step);
}
}

void UHardwareRenderDevice::DrawSurface(FSceneFrame*, FSurfaceInfo&, FSurfaceFacet&)
{
    static bool Announced = false;
    AnnounceOnce(Announced, "UHardwareRenderDevice::DrawSurface");
}

void UHardwareRenderDevice::DrawGouraudPolygon(FSceneFrame*, FTextureInfo&, FTransVertex**, int32_t, uint32_t,
                                               FSpanBuffer*)
{
    static bool Announced = false;
    AnnounceOnce(Announced, "UHardwareRenderDevice::DrawGouraudPolygon");
}

void UHardwareRenderDevice::DrawTile(FSceneFrame*, FTextureInfo&, float, float, float, float, float, float, float,
                                     float, FSpanBuffer*, float, FPlane, FPlane, uint32_t)
{
    static bool Announced = false;
    AnnounceOnce(Announced, "UHardwareRenderDevice::DrawTile");
}

void UHardwareRenderDevice::Draw2DLine(FSceneFrame*, FPlane, uint32_t, FVector, FVector)
{
    static bool Announced = false;
    AnnounceOnce(Announced, "UHardwareRenderDevice::Draw2DLine");
}

void UHardwareRenderDevice::Draw2DPoint(FSceneFrame*, FPlane, uint32_t, float, float, float, float, float)
{
    static bool Announced = false;
    AnnounceOnce(Announced, "UHardwareRenderDevice::Draw2DPoint");
}

void UHardwareRenderDevice::GetStats(char* Result)
{
    static bool Announced = false;
    AnnounceOnce(Announced, "UHardwareRenderDevice::GetStats");
    *Result = 0;
}

// A black image until the read-back lands, never what the buffer held before.
void UHardwareRenderDevice::ReadPixels(FColor* Pixels)
{
    static bool Announced = false;
    AnnounceOnce(Announced, "UHardwareRenderDevice::ReadPixels");
    std::memset(static_cast<void*>(Pixels), 0, sizeof(FColor) * size_t(Viewport->SizeX) * size_t(Viewport->SizeY));
}

void UHardwareRenderDevice::BeginTracedFrame()
{
}

void UHardwareRenderDevice::FinishTracedFrame()
{
}
