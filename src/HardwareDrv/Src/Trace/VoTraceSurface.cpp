// A BSP surface's trace record: the 16 strongest of its handed-over lights that the frame
// knows, its mover, and its zone's bounce light.
#include <cmath>

#include "Trace/VoTrace.h"
#include "VoHardwareRenderDevice.h"
#include "VoBrushClasses.h"
#include "VoSceneFrame.h"
#include "VoSurfaceInfo.h"

namespace
{
// A direction of the frame's view space in the world: the view axes are the frame's rows.
FVector WorldDirection(const FCoords& WorldToView, const FVector& V)
{
    return WorldToView.XAxis * V.X + WorldToView.YAxis * V.Y + WorldToView.ZAxis * V.Z;
}
}

// The facet's mapping comes in the frame's view space, as the surface is drawn; the record's
// normal and the lights' distances to the surface's plane are taken in the world.
uint64_t UHardwareRenderDevice::SurfaceTraceData(FSceneFrame& Frame, const FSurfaceInfo& Surface,
                                                 const FSurfaceFacet& Facet)
{
    FTraceSurfaceHandOver& HandOver = Trace->Surface;
    const bool Pending = HandOver.Pending;
    HandOver.Pending = 0;
    if (!Pending || !Locked || !Trace->Level || !Surface.LightMap || (Surface.PolyFlags & TraceFlags::FlatShaded))
        return 0;
    FTraceSurfaceInfo Info;
    Info.View = Trace->View;
    const FCoords& View = Frame.WorldToView;
    Info.Normal = WorldDirection(View, Facet.MapCoords.ZAxis).SafeNormal();
    for (int32_t i = 0; i < Trace->Movers.Num(); i++)
    {
        if (HandOver.Actor && static_cast<AActor*>(Trace->Movers(i).Actor) == HandOver.Actor)
            Info.Ignore = i;
    }
    Info.Masked = (Surface.PolyFlags & TraceFlags::Masked) ? 1 : 0;
    const float PlaneDistance = Dot(Info.Normal, View.Origin + WorldDirection(View, Facet.MapCoords.Origin));
    TStrongest<MAX_TRACE_SURFACE_LIGHTS> Chosen;
    for (int32_t i = 0; i < HandOver.Lights.Num(); i++)
    {
        const int32_t* FrameLight = Trace->LightIndex.Find(HandOver.Lights(i).Actor);
        if (!FrameLight)
            continue;
        const FTraceLightInfo& Light = Trace->Lights(*FrameLight);
        const float Brightest = MaxChannel(Light.Color);
        if (!(Brightest > 0.0f) || !(Light.Radius > 0.0f))
            continue;
        const float Distance = std::fabs(Dot(Info.Normal, Light.Location) - PlaneDistance);
        if (Distance >= Light.Radius && Light.Effect != TraceEffect::Cylinder)
            continue;
        Chosen.Offer(LightStrength(Brightest, Distance, Light.Radius), i);
    }
    Info.NumLights = Chosen.Count;
    for (int32_t k = 0; k < Chosen.Count; k++)
    {
        Info.Lights[k] = *Trace->LightIndex.Find(HandOver.Lights(Chosen.Entry[k]).Actor);
        Info.Baked[k] = HandOver.Lights(Chosen.Entry[k]).Baked;
    }
    if (RayTracedBounce > 0.0f && Surface.Level == Trace->Level)
        Info.Bounce = Trace->BounceOf(HandOver.Zone) * RayTracedBounce;
    if (Chosen.Count == 0 && !RayTracedAO)
        return 0;
    return BackendSurfaceTraceData(Info);
}
