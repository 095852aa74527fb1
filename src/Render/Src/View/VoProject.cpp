// Projection between world and screen.
#include <cmath>

#include "VoView.h"

namespace
{
// Maps points between world space and a frame's pixels, both ways around the eye at
// WorldToView.Origin. Project takes the offset from the eye and either drops one axis and divides
// by OrthoScale, or divides by depth along the view's Z axis. Deproject undoes the orthographic
// cases alone, so its signs and scales must mirror those in Project.
float DotSingle(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}
}

bool Project(const FSceneFrame& Frame, int32_t RendMap, const FVector& Point, float& OutX, float& OutY,
             float* Scale)
{
    const FVector D = Point - Frame.WorldToView.Origin;
    float Factor;
    bool InFront = true;
    switch (RendMap)
    {
    case REN_OrthXY:
        // OrthoScale is world units per pixel: with scale 2 and HalfX 320, an offset of 100 lands
        // at 370, and Deproject gives (370 - 320) * 2 = 100 back.
        OutX = D.X / Frame.OrthoScale + Frame.HalfX;
        OutY = D.Y / Frame.OrthoScale + Frame.HalfY;
        Factor = 1.0f / Frame.OrthoScale;
        break;
    case REN_OrthXZ:
        OutX = D.X / Frame.OrthoScale + Frame.HalfX;
        // World Z grows upwards and screen Y downwards, hence the subtraction here and in the side
        // view.
        OutY = Frame.HalfY - D.Z / Frame.OrthoScale;
        Factor = 1.0f / Frame.OrthoScale;
        break;
    case REN_OrthYZ:
        OutX = D.Y / Frame.OrthoScale + Frame.HalfX;
        OutY = Frame.HalfY - D.Z / Frame.OrthoScale;
        Factor = 1.0f / Frame.OrthoScale;
        break;
    default:
    {
        float Z = DotSingle(D, Frame.WorldToView.ZAxis);
        // Keeps the division below off zero: a depth of -0.005 becomes 0.015.
        if (std::fabs(Z) < 0.01f)
            Z += 0.02f;
        Factor = Frame.Projection.Z / Z;
        OutX = DotSingle(D, Frame.WorldToView.XAxis) * Factor + Frame.HalfX;
        OutY = DotSingle(D, Frame.WorldToView.YAxis) * Factor + Frame.HalfY;
        // The outputs are written even when this is false, and a point behind the eye comes out
        // mirrored, so callers must test the answer before using them.
        InFront = Z > 1.0f;
        break;
    }
    }
    if (Scale)
        *Scale = Factor;
    return InFront;
}

bool Deproject(const FSceneFrame& Frame, int32_t RendMap, int32_t ScreenX, int32_t ScreenY, FVector& Point)
{
    const float SX = static_cast<float>(ScreenX) - Frame.HalfX;
    const float SY = static_cast<float>(ScreenY) - Frame.HalfY;
    const FVector& Eye = Frame.WorldToView.Origin;
    switch (RendMap)
    {
    case REN_OrthXY:
        Point = FVector(SX * Frame.OrthoScale + Eye.X, SY * Frame.OrthoScale + Eye.Y, 0.0f);
        return true;
    case REN_OrthXZ:
        Point = FVector(SX * Frame.OrthoScale + Eye.X, 0.0f, Eye.Z - SY * Frame.OrthoScale);
        return true;
    case REN_OrthYZ:
        Point = FVector(0.0f, SX * Frame.OrthoScale + Eye.Y, Eye.Z - SY * Frame.OrthoScale);
        return true;
    default:
        Point = Eye;
        return false;
    }
}
