// The render devices' shared line drawing: a world-space line projected through the scene
// frame and cut at the eye's near depth, and a screen-space line cut to the frame, both ending
// in the device's own Draw2DLine.
#include <cmath>
#include <utility>

#include "VoClientClasses.h"
#include "VoPawnClasses.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"

namespace
{
// The render maps of the orthographic views.
constexpr int32_t REN_OrthXY = 13;
constexpr int32_t REN_OrthYZ = 15;
// Zoomed out this far, a line seen end-on is too small to draw.
constexpr float MAX_DOT_ZOOM = 40000.0f;
constexpr float DOT_EXTENT = 0.2f;
constexpr float SAME_POINT = 0.0001f;
constexpr float NEAR_DEPTH = 1.0f;
constexpr float BEHIND_DEPTH = 0.99f;
constexpr float DEGENERATE_SPAN = 0.001f;

// Moves Near along the line to Far to depth 1. The line runs in front of the near depth only
// when Far lies beyond it; otherwise (both ends between depths 0.99 and 1) there is nothing to
// draw, and false says so.
bool MoveToNearDepth(FVector& Near, const FVector& Far)
{
    if (Far.Z <= NEAR_DEPTH)
        return false;
    const float Fraction = (NEAR_DEPTH - Near.Z) / (Far.Z - Near.Z);
    Near.X += (Far.X - Near.X) * Fraction;
    Near.Y += (Far.Y - Near.Y) * Fraction;
    Near.Z = NEAR_DEPTH;
    return true;
}

FVector Projected(const FSceneFrame& Frame, const FVector& P)
{
    const float InvZ = 1.0f / P.Z;
    return FVector(Frame.Projection.Z * P.X * InvZ + Frame.HalfX, Frame.Projection.Z * P.Y * InvZ + Frame.HalfY, InvZ);
}

// Cuts the line where its coordinate Axis leaves [0, Limit), the Other coordinate following;
// A becomes the end with the smaller coordinate. False when nothing of it lies inside.
bool CutToRange(FVector& A, FVector& B, float FVector::*Axis, float FVector::*Other, float Limit)
{
    if (B.*Axis < A.*Axis)
        std::swap(A, B);
    if (B.*Axis < 0.0f || A.*Axis > Limit)
        return false;
    if (A.*Axis < 0.0f)
    {
        if (std::fabs(B.*Axis - A.*Axis) < DEGENERATE_SPAN)
            return false;
        A.*Other += (B.*Other - A.*Other) * (0.0f - A.*Axis) / (B.*Axis - A.*Axis);
        A.*Axis = 0.0f;
    }
    if (B.*Axis >= Limit)
    {
        if (std::fabs(B.*Axis - A.*Axis) < DEGENERATE_SPAN)
            return false;
        B.*Other += (B.*Other - A.*Other) * (Limit - 1.0f - B.*Axis) / (B.*Axis - A.*Axis);
        B.*Axis = Limit - 1.0f;
    }
    return true;
}

void ClampToFrame(FVector& P, const FSceneFrame& Frame)
{
    P.X = std::fmin(std::fmax(P.X, 0.0f), Frame.FloatX);
    P.Y = std::fmin(std::fmax(P.Y, 0.0f), Frame.FloatY);
}
}

void URenderDevice::Draw3DLine(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, FVector P1, FVector P2)
{
    P1 = P1.TransformPointBy(Frame->WorldToView);
    P2 = P2.TransformPointBy(Frame->WorldToView);
    const APlayerPawn* Actor = Frame->Viewport->Actor;
    if (Actor->RendMap >= REN_OrthXY && Actor->RendMap <= REN_OrthYZ)
    {
        const float Scale = 1.0f / Frame->OrthoScale;
        P1 = FVector(Frame->HalfX + P1.X * Scale, Frame->HalfY + P1.Y * Scale, P1.Z * Scale);
        P2 = FVector(Frame->HalfX + P2.X * Scale, Frame->HalfY + P2.Y * Scale, P2.Z * Scale);
        if (std::fabs(P1.Y - P2.Y) + std::fabs(P2.X - P1.X) < DOT_EXTENT)
        {
            if (Actor->OrthoZoom < MAX_DOT_ZOOM)
                Draw2DPoint(Frame, Color, 0, P1.X - 1.0f, P1.Y - 1.0f, P1.X + 1.0f, P1.Y + 1.0f, 1.0f);
            return;
        }
    }
    else
    {
        const FVector Span = P2 - P1;
        if (Span.X * Span.X + Span.Y * Span.Y + Span.Z * Span.Z < SAME_POINT)
            return;
        if (P1.Z <= NEAR_DEPTH && P2.Z < BEHIND_DEPTH)
            return;
        if (P1.Z <= NEAR_DEPTH ? !MoveToNearDepth(P1, P2) : P2.Z < BEHIND_DEPTH && !MoveToNearDepth(P2, P1))
            return;
        P1 = Projected(*Frame, P1);
        P2 = Projected(*Frame, P2);
    }
    Draw2DClippedLine(Frame, Color, LineFlags, P1, P2);
}

void URenderDevice::Draw2DClippedLine(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, FVector P1, FVector P2)
{
    if (!CutToRange(P1, P2, &FVector::X, &FVector::Y, Frame->FloatX) ||
        !CutToRange(P1, P2, &FVector::Y, &FVector::X, Frame->FloatY))
        return;
    ClampToFrame(P1, *Frame);
    ClampToFrame(P2, *Frame);
    Draw2DLine(Frame, Color, LineFlags, P1, P2);
}
