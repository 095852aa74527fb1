// The scene frame's view: the eye's coordinate frames and every projection constant derived
// from the frame's size, so that projecting and clipping a vertex needs only products and sums.
#include "VoSceneFrame.h"

#include <algorithm>
#include <cmath>

#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoPawnClasses.h"

namespace
{
// Render maps with fixed axes, which ignore the view rotation.
constexpr int32_t REN_OrthXY = 13;
constexpr int32_t REN_OrthXZ = 14;
constexpr int32_t REN_OrthYZ = 15;

constexpr FVector Zero(0.0f, 0.0f, 0.0f);
// Script sets the field of view; a value outside (0, 180) would make the tangent meaningless.
constexpr float MIN_FOV = 1.0f;
constexpr float MAX_FOV = 179.0f;

FCoords ViewAxes(int32_t RendMap, const FRotator& Rotation)
{
    switch (RendMap)
    {
    case REN_OrthXY:
        return FCoords(Zero, FVector(1.0f, 0.0f, 0.0f), FVector(0.0f, 1.0f, 0.0f), FVector(0.0f, 0.0f, 1.0f));
    case REN_OrthXZ:
        return FCoords(Zero, FVector(1.0f, 0.0f, 0.0f), FVector(0.0f, 0.0f, -1.0f), FVector(0.0f, 1.0f, 0.0f));
    case REN_OrthYZ:
        return FCoords(Zero, FVector(0.0f, 1.0f, 0.0f), FVector(0.0f, 0.0f, -1.0f), FVector(1.0f, 0.0f, 0.0f));
    default:
        return GMath.ViewCoords / Rotation;
    }
}

// The unit vector: squared length in single precision, root and reciprocal in double, the
// reciprocal narrowed once.
FVector Normalised(const FVector& V)
{
    const float SquaredLength = V.X * V.X + V.Y * V.Y + V.Z * V.Z;
    const float Scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(SquaredLength)));
    return V * Scale;
}

// The tangent of half the field of view, widened on a frame wider than 4:3 that has the
// viewport's shape (within 1 %) when the client asks for it, so that the field of view keeps
// the vertical extent it would have at 4:3. Sub-windows of another shape keep the plain one.
double ViewTangent(const FSceneFrame& Frame, const FSceneViewSettings& View)
{
    const float FovAngle = View.FovAngle >= MIN_FOV ? std::min(View.FovAngle, MAX_FOV) : MIN_FOV; // NaN too
    double Tangent = std::tan(static_cast<double>(FovAngle) * PI / 360.0);
    const float FloatX = Frame.FloatX;
    const float FloatY = Frame.FloatY;
    const bool Wider = FloatX * 3.0f > FloatY * 4.0f;
    const bool HasSize = View.ViewportSizeX > 0 && View.ViewportSizeY > 0;
    if (View.HorPlusFOV && Wider && HasSize)
    {
        const float SizeX = static_cast<float>(View.ViewportSizeX);
        const float SizeY = static_cast<float>(View.ViewportSizeY);
        if (FloatY * 0.01f * SizeX >= std::fabs(SizeY * FloatX - FloatY * SizeX))
            Tangent = Tangent * (FloatX * 3.0f) / (FloatY * 4.0f);
    }
    return Tangent;
}

float DotSingle(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}
}

FSceneViewSettings FSceneFrame::ViewSettingsOf(const UViewport& Viewport)
{
    const APlayerPawn* Actor = Viewport.Actor;
    const UClient* Client = static_cast<const UClient*>(Viewport.GetOuter());
    FSceneViewSettings View;
    View.FovAngle = Actor->FovAngle;
    View.OrthoZoom = Actor->OrthoZoom;
    View.RendMap = Actor->RendMap;
    View.HorPlusFOV = Client && Client->IsA(UClient::StaticClass()) && Client->HorPlusFOV;
    View.ViewportSizeX = Viewport.SizeX;
    View.ViewportSizeY = Viewport.SizeY;
    return View;
}

void FSceneFrame::SetupCoords(const FVector& Location, const FRotator& Rotation)
{
    check(Viewport->Actor);
    PlaceEye(Location, Rotation, Viewport->Actor->RendMap);
    ComputeProjection();
}

void FSceneFrame::ComputeProjection()
{
    ComputeProjection(ViewSettingsOf(*Viewport));
    if (Viewport->RenDev)
        Viewport->RenDev->FrameHook(this);
}

void FSceneFrame::SetupCoords(const FVector& Location, const FRotator& Rotation, const FSceneViewSettings& View)
{
    PlaceEye(Location, Rotation, View.RendMap);
    ComputeProjection(View);
}

void FSceneFrame::PlaceEye(const FVector& Location, const FRotator& Rotation, int32_t RendMap)
{
    WorldToView = ViewAxes(RendMap, Rotation);
    WorldToView.Origin = WorldToView.Origin + Location;
    ViewToWorld = WorldToView.Transpose();
}

void FSceneFrame::ComputeProjection(const FSceneViewSettings& View)
{
    FloatX = static_cast<float>(X);
    FloatY = static_cast<float>(Y);
    HalfX = FloatX * 0.5f;
    HalfY = FloatY * 0.5f;
    PixelCenterX = static_cast<float>((FloatX + 1.0001) * 0.5);
    PixelCenterY = static_cast<float>((FloatY + 1.0001) * 0.5);

    const float Distance = static_cast<float>(HalfX / ViewTangent(*this, View));
    Projection = FVector(0.5f - HalfX, 0.5f - HalfY, Distance);
    InvProjection = FVector(1.0f / Projection.X, 1.0f / Projection.Y, 1.0f / Distance);
    OrthoScale = static_cast<float>(View.OrthoZoom / (static_cast<double>(FloatX) * 15.0));

    const float R = 1.0f / Distance;
    SlopeLeft = (0.0f - HalfX) * -R;
    SlopeTop = (0.0f - HalfY) * -R;
    SlopeRight = (FloatX - HalfX) * R;
    SlopeBottom = (FloatY - HalfY) * R;

    for (int32_t i = 0; i < 2; i++)
    {
        const float SignX = i == 0 ? -1.0f : 1.0f;
        for (int32_t k = 0; k < 2; k++)
        {
            const float SignY = k == 0 ? -1.0f : 1.0f;
            const FVector Ray = Normalised(FVector(SignX * HalfX, SignY * HalfY, Distance));
            EdgeRays[2 * i + k] = Ray.TransformVectorBy(ViewToWorld);
            const float Depth = -DepthClip.W / std::max(Ray.Z, 0.75f);
            DepthClipCorners[2 * i + k] = (Ray * Depth).TransformPointBy(ViewToWorld);
        }
    }

    const float InvDistance = static_cast<float>(1.0 / static_cast<double>(Distance));
    auto PlaneThroughEye = [&](const FVector& ViewNormal) {
        const FVector Normal = Normalised(ViewNormal).TransformVectorBy(ViewToWorld);
        return FPlane(Normal, DotSingle(WorldToView.Origin, Normal));
    };
    for (int32_t i = 0; i < 2; i++)
    {
        const float Sign = i == 0 ? -1.0f : 1.0f;
        SidePlanes[i] = PlaneThroughEye(FVector(0.0f, Sign / HalfY, InvDistance));
        SidePlanes[i + 2] = PlaneThroughEye(FVector(Sign / HalfX, 0.0f, InvDistance));
    }
}
