// Whether a world box can be seen in a frame: the occlusion traversal asks it of subtrees'
// bounds and the dynamic items of actors' boxes.
#include <algorithm>

#include "Raster/VoRaster.h"
#include "Span/VoSpanCoverage.h"
#include "State/VoRenderStats.h"
#include "VoMath.h"
#include "VoSpanBuffer.h"
#include "VoView.h"

namespace
{
// Sides of the frame a box corner lies beyond.
enum EBoxOutcode : uint8_t
{
    BOX_Left = 1,
    BOX_Right = 2,
    BOX_Top = 4,
    BOX_Bottom = 8,
};

float DotSingle(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

bool IsOrthographicBoxVisible(const FSceneFrame& Frame, int32_t RendMap, const FBox& Box, FScreenBox& Out)
{
    Project(Frame, RendMap, Box.Min, Out.MinX, Out.MinY, nullptr);
    Project(Frame, RendMap, Box.Max, Out.MaxX, Out.MaxY, nullptr);
    if (Out.MinX > Out.MaxX)
        std::swap(Out.MinX, Out.MaxX);
    if (Out.MinY > Out.MaxY)
        std::swap(Out.MinY, Out.MaxY);
    return Out.MaxX > 0.0f && Out.MaxY > 0.0f && Out.MinX < Frame.FloatX && Out.MinY < Frame.FloatY;
}

bool EyeInside(const FBox& Box, const FVector& Eye)
{
    return Box.Min.X <= Eye.X && Eye.X <= Box.Max.X && Box.Min.Y <= Eye.Y && Eye.Y <= Box.Max.Y &&
           Box.Min.Z <= Eye.Z && Eye.Z <= Box.Max.Z;
}

// Every corner behind the eye: the view axis points away from the box on all three axes.
bool AllBehind(const FVector& ViewZ, const FVector& D, const FVector& F)
{
    return ViewZ.X * D.X < 0.0f && ViewZ.Y * D.Y < 0.0f && ViewZ.Z * D.Z < 0.0f && ViewZ.X * F.X < 0.0f &&
           ViewZ.Y * F.Y < 0.0f && ViewZ.Z * F.Z < 0.0f;
}

uint8_t BoxOutcode(const FSceneFrame& Frame, const FVector& V)
{
    uint8_t Outcode = 0;
    if (V.Z * Frame.SlopeLeft + V.X < 0.0f)
        Outcode |= BOX_Left;
    if (V.Z * Frame.SlopeRight - V.X < 0.0f)
        Outcode |= BOX_Right;
    if (V.Z * Frame.SlopeTop + V.Y < 0.0f)
        Outcode |= BOX_Top;
    if (V.Z * Frame.SlopeBottom - V.Y < 0.0f)
        Outcode |= BOX_Bottom;
    return Outcode;
}

// A corner's screen column or line, rounded halves to even. A corner at depth 0 projects to an
// infinity (or NaN): the value is held to the frame in float before it is rounded, so the
// rectangle keeps its extent and no infinity is converted. A NaN fails the first compare, which
// leaves the corner at the frame's near edge and can only widen the rectangle. Compares stand
// for fmax and fmin, which are library calls in this build and would run sixteen times a box.
int32_t ScreenCell(float Value, float Size)
{
    const float Held = Value > 0.0f ? Value : 0.0f;
    return appRoundHalfEven(Held < Size ? Held : Size);
}

struct FCornerRect
{
    int32_t MinX, MinY, MaxX, MaxY;
};

// TOpenPixels is a span buffer or its bitmap: anything with the rectangle test.
template <class TOpenPixels>
bool BoxVisibleIn(const FSceneFrame& Frame, int32_t RendMap, const FBox& Box, const TOpenPixels* Span,
                  FScreenBox& Out)
{
    GRenderStats.BoxChecks++;
    FRenderTimer Timer(GRenderStats.BoxTime);
    if (IsOrthographic(RendMap))
        return IsOrthographicBoxVisible(Frame, RendMap, Box, Out);

    const FCoords& View = Frame.WorldToView;
    if (EyeInside(Box, View.Origin))
    {
        Out = {0.0f, 0.0f, Frame.FloatX, Frame.FloatY, 0.0f};
        GRenderStats.BoxIn++;
        return true;
    }
    const FVector D = Box.Min - View.Origin;
    const FVector F = Box.Max - View.Origin;
    if (AllBehind(View.ZAxis, D, F))
    {
        GRenderStats.BoxBacks++;
        return false;
    }

    FVector Corners[8];
    uint8_t AllOut = 0xFF, AnyOut = 0;
    float MinZ = 0.0f;
    for (int32_t i = 0; i < 8; i++)
    {
        const FVector Corner((i & 1 ? F : D).X, (i & 2 ? F : D).Y, (i & 4 ? F : D).Z);
        Corners[i] = FVector(DotSingle(Corner, View.XAxis), DotSingle(Corner, View.YAxis), DotSingle(Corner, View.ZAxis));
        const uint8_t Outcode = BoxOutcode(Frame, Corners[i]);
        AllOut &= Outcode;
        AnyOut |= Outcode;
        MinZ = i == 0 ? Corners[i].Z : std::min(MinZ, Corners[i].Z);
    }
    if (AllOut)
    {
        GRenderStats.BoxOutPyr++;
        return false;
    }

    FCornerRect Rect{};
    for (int32_t i = 0; i < 8; i++)
    {
        const FVector& C = Corners[i];
        const int32_t X = ScreenCell(C.X * Frame.Projection.Z / C.Z + Frame.HalfX - 0.5f, Frame.FloatX);
        const int32_t Y = ScreenCell(C.Y * Frame.Projection.Z / C.Z + Frame.HalfY - 0.5f, Frame.FloatY);
        if (i == 0)
            Rect = {AnyOut & BOX_Left ? 0 : X, AnyOut & BOX_Top ? 0 : Y, AnyOut & BOX_Right ? Frame.X : X,
                    AnyOut & BOX_Bottom ? Frame.Y : Y};
        Rect = {std::min(Rect.MinX, X), std::min(Rect.MinY, Y), std::max(Rect.MaxX, X), std::max(Rect.MaxY, Y)};
    }
    Out.MinX = static_cast<float>(std::max(Rect.MinX, 0));
    Out.MinY = static_cast<float>(std::max(Rect.MinY, 0));
    Out.MaxX = static_cast<float>(std::min(Rect.MaxX, Frame.X));
    Out.MaxY = static_cast<float>(std::min(Rect.MaxY, Frame.Y));
    Out.MinZ = std::max(MinZ, 0.0f);
    if (Span && !Span->RectVisible(Rect.MinX, Rect.MinY, Rect.MaxX, Rect.MaxY))
    {
        GRenderStats.BoxSpanOcc++;
        return false;
    }
    return true;
}
}

bool IsBoxVisible(const FSceneFrame& Frame, int32_t RendMap, const FBox& Box, const FSpanBuffer* Span,
                  FScreenBox& Out)
{
    return BoxVisibleIn(Frame, RendMap, Box, Span, Out);
}

bool IsBoxVisible(const FSceneFrame& Frame, int32_t RendMap, const FBox& Box, const FSpanCoverage& Coverage,
                  FScreenBox& Out)
{
    return BoxVisibleIn(Frame, RendMap, Box, &Coverage, Out);
}
