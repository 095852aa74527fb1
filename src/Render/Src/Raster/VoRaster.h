// The point transform and the occlusion raster.
//
// TransformModelPoint turns a world point into view space, finds which of the frame's side
// slopes it lies beyond and, inside all four, projects it. RasterizePolygon turns a clipped,
// projected polygon into one pixel run per screen line in GRasterLines, with its line range
// and rounded column range beside it. The raster is module state rebuilt for every polygon:
// one polygon at a time, main thread only.
#pragma once

#include <cmath>
#include <cstdint>

#include "VoSceneFrame.h"
#include "VoSpanBuffer.h"
#include "VoTransformedPoint.h"

class FSpanCoverage;

// The raster of the current polygon: one (X1, X2) a screen line, valid on its lines only.
extern FRasterLine* GRasterLines;
extern int32_t GRasterLineCount; // lines GRasterLines holds: the tallest frame made so far
extern int32_t GRasterStartY;    // the polygon's first line
extern int32_t GRasterEndY;      // the line after its last
extern int32_t GRasterMinX;      // its smallest rounded column
extern int32_t GRasterMaxX;      // its largest rounded column

// Makes room for a frame FrameY lines high. Called when a master frame is made, so that the
// raster never needs to grow while polygons are drawn.
void ReserveRasterLines(int32_t FrameY);
// Frees the raster's lines (at the renderer's shut-down).
void FreeRasterLines();

// Screen line of a screen Y: Y - 0.5 rounded, halves to even, the subtraction in double.
inline int32_t PixelLineOf(float PixelY)
{
    return appRoundHalfEven(static_cast<double>(PixelY) - 0.5);
}

// A world point in a frame's view space, as FVector::TransformPointBy gives it (the offset
// in float, each dot product in double narrowed once), inline for the per-point path.
inline FVector ViewPointOf(const FCoords& Coords, const FVector& Point)
{
    const FVector D = Point - Coords.Origin;
    const auto Dot = [&D](const FVector& Axis) {
        return static_cast<float>(static_cast<double>(D.X) * Axis.X + static_cast<double>(D.Y) * Axis.Y +
                                  static_cast<double>(D.Z) * Axis.Z);
    };
    return FVector(Dot(Coords.XAxis), Dot(Coords.YAxis), Dot(Coords.ZAxis));
}

// Which side slopes of Frame the view-space point lies beyond; "beyond" is the sign bit of the
// distance, so a distance of -0.0 counts as outside.
inline uint8_t ViewOutcode(const FSceneFrame& Frame, const FVector& View)
{
    // Without branches: whether a point is inside is as good as random to the processor.
    return static_cast<uint8_t>((std::signbit(View.Z * Frame.SlopeLeft + View.X) ? OUT_Left : 0) |
                                (std::signbit(View.Z * Frame.SlopeRight - View.X) ? OUT_Right : 0) |
                                (std::signbit(View.Z * Frame.SlopeTop + View.Y) ? OUT_Top : 0) |
                                (std::signbit(View.Z * Frame.SlopeBottom - View.Y) ? OUT_Bottom : 0));
}

// Fills the screen position of a point whose ViewPoint and ProjScale are set.
template <class TPoint>
void ProjectTransformedPoint(const FSceneFrame& Frame, TPoint& Point)
{
    Point.PixelX = Point.ProjScale * Point.ViewPoint.X + Frame.PixelCenterX;
    Point.PixelY = Point.ProjScale * Point.ViewPoint.Y + Frame.PixelCenterY;
    Point.PixelLine = PixelLineOf(Point.PixelY);
}

// Out = WorldPoint seen in Frame: its view-space position and outcode, its projection scale
// and, when it lies inside all four slopes, its screen position. TPoint is FTransformedPoint
// or FTransVertex, whose first fields are the same.
template <class TPoint>
void TransformModelPoint(TPoint& Out, const FSceneFrame& Frame, const FVector& WorldPoint)
{
    Out.ViewPoint = ViewPointOf(Frame.WorldToView, WorldPoint);
    Out.Outcode = ViewOutcode(Frame, Out.ViewPoint);
    Out.ProjScale = Frame.Projection.Z / Out.ViewPoint.Z;
    if (Out.Outcode == 0)
        ProjectTransformedPoint(Frame, Out);
}

// Rasterises Pts (clipped and projected, in drawing order) into GRasterLines and the bounds.
// With Buffer, a polygon whose screen rectangle is closed in it is rejected (false). Downward
// edges in point order give each line's X2, upward ones its X1.
bool RasterizePolygon(FTransformedPoint* const* Pts, int32_t NumPts, const FSpanBuffer* Buffer, int32_t FrameY);
// As above, the rectangle tested against a bitmap of the buffer's open pixels (the same answer).
bool RasterizePolygon(FTransformedPoint* const* Pts, int32_t NumPts, const FSpanCoverage& Coverage, int32_t FrameY);
