// The child frames a traversal opens through a surface: the sky zone behind a sky surface, the
// reflection in a mirror and the other side of a warp zone. Each is open only on the
// surface's pixels; sky and mirror frames also narrow their view to the surface's screen box.
#include "Raster/VoRaster.h"
#include "VoLevel.h"
#include "VoOcclusion.h"
#include "VoPawnClasses.h"
#include "VoRenderDevice.h"
#include "VoZoneClasses.h"

namespace
{
// The screen box of the polygon just rasterised; none when the renderer trims items.
const FScreenBox* RasterBox(const URender& Render, FScreenBox& Box)
{
    Box = FScreenBox{static_cast<float>(GRasterMinX), static_cast<float>(GRasterStartY),
                     static_cast<float>(GRasterMaxX), static_cast<float>(GRasterEndY), 0.0f};
    return Render.TrimOption ? nullptr : &Box;
}

FCoords RollCoords(int32_t Angle)
{
    const float S = GMath.SinTab(Angle), C = GMath.CosTab(Angle);
    return FCoords(FVector(), FVector(1, 0, 0), FVector(0, C, S), FVector(0, -S, C));
}

FCoords PitchCoords(int32_t Angle)
{
    const float S = GMath.SinTab(Angle), C = GMath.CosTab(Angle);
    return FCoords(FVector(), FVector(C, 0, -S), FVector(0, 1, 0), FVector(S, 0, C));
}

FCoords YawCoords(int32_t Angle)
{
    const float S = GMath.SinTab(Angle), C = GMath.CosTab(Angle);
    return FCoords(FVector(), FVector(C, -S, 0), FVector(S, C, 0), FVector(0, 0, 1));
}

// A plane's offset seen from the frame's axes and origin: the products with the origin summed
// in double.
double AxisOffset(const FVector& Normal, const FCoords& View)
{
    const FVector& O = View.Origin;
    return static_cast<double>(Dot(Normal, View.XAxis)) * Dot(View.XAxis, O) +
           static_cast<double>(Dot(Normal, View.YAxis)) * Dot(View.YAxis, O) +
           static_cast<double>(Dot(Normal, View.ZAxis)) * Dot(View.ZAxis, O);
}

FVector Reflect(const FVector& V, const FVector& Normal, double Distance)
{
    return V - Normal * static_cast<float>(2.0 * Distance);
}
}

FCoords WarpedCoords(const FCoords& WorldToView, const AWarpZoneInfo& Warp)
{
    FCoords Coords = WorldToView;
    Coords *= Warp.WarpCoords;
    Coords *= Warp.OtherSideActor->WarpCoords.Transpose();
    return Coords;
}

void MakeSkyFrame(URender& Render, FSceneFrame& Frame, FSpanBuffer& Span, AZoneInfo& SkyZone)
{
    FCoords Coords = Frame.WorldToView;
    Coords.Origin = FVector();
    Coords *= RollCoords(SkyZone.Rotation.Roll);
    Coords *= PitchCoords(SkyZone.Rotation.Pitch);
    Coords *= YawCoords(SkyZone.Rotation.Yaw);
    Coords.Origin = Coords.Origin + SkyZone.Location;
    FScreenBox Box;
    Render.CreateChildFrame(&Frame, &Span, Frame.Level, 0, SkyZone.Region.ZoneNumber, Frame.MirrorSign,
                            Frame.PortalPlane, Coords, RasterBox(Render, Box));
}

void MakeMirrorFrame(URender& Render, FSceneFrame& Frame, FSpanBuffer& Span, const FPlane& Mirror, int32_t StartZone)
{
    const FCoords& View = Frame.WorldToView;
    const FVector& N = Mirror;
    const FCoords Reflected(Reflect(View.Origin, N, static_cast<double>(Dot(N, View.Origin)) - Mirror.W),
                            Reflect(View.XAxis, N, Dot(N, View.XAxis)), Reflect(View.YAxis, N, Dot(N, View.YAxis)),
                            Reflect(View.ZAxis, N, Dot(N, View.ZAxis)));
    const FPlane PortalPlane(-Dot(N, View.XAxis), -Dot(N, View.YAxis), -Dot(N, View.ZAxis),
                             static_cast<float>(-(Mirror.W - AxisOffset(N, View))));
    FScreenBox Box;
    Render.CreateChildFrame(&Frame, &Span, Frame.Level, 0, StartZone, -Frame.MirrorSign, PortalPlane, Reflected,
                            RasterBox(Render, Box));
}

void MakeWarpFrame(URender& Render, FSceneFrame& Frame, FSpanBuffer& Span, const FPlane& Surface, bool IsFront,
                   int32_t SurfIndex, AWarpZoneInfo& Warp)
{
    const FPlane P = IsFront ? FPlane(-Surface.X, -Surface.Y, -Surface.Z, -Surface.W) : Surface;
    const FCoords& View = Frame.WorldToView;
    const FPlane PortalPlane(Dot(P, View.XAxis), Dot(P, View.YAxis), Dot(P, View.ZAxis),
                             static_cast<float>(P.W - AxisOffset(P, View)));
    Render.CreateChildFrame(&Frame, &Span, Cast<ULevel>(Warp.OtherSideLevel), SurfIndex,
                            Warp.OtherSideActor->iWarpZone, Frame.MirrorSign, PortalPlane, WarpedCoords(View, Warp),
                            nullptr);
}
