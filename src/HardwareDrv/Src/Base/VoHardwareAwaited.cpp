// The hardware base's operations whose owners have not landed: the surface drawing and the
// traced frame's steps. A device runs its frames without them: surfaces are not drawn yet, and
// DrawSurface warns once, the first time it is reached, so that a log shows what is missing.
#include "CoreGlobals.h"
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

void UHardwareRenderDevice::BeginTracedFrame()
{
}

void UHardwareRenderDevice::FinishTracedFrame()
{
}
