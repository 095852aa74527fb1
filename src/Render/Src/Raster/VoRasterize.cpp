// The occlusion raster: a clipped polygon as one run of pixels per screen line, its edges
// stepped in 16.16 fixed point.
#include <algorithm>

#include <emmintrin.h>

#include "Span/VoSpanCoverage.h"
#include "VoOutputDevice.h"
#include "State/VoRenderStats.h"
#include "VoRaster.h"

namespace
{
int32_t RoundedColumn(float PixelX)
{
    return appRoundHalfEven(static_cast<double>(PixelX) - 0.5);
}

void FindBounds(FTransformedPoint* const* Pts, int32_t NumPts)
{
    GRasterStartY = GRasterEndY = Pts[0]->PixelLine;
    GRasterMinX = GRasterMaxX = RoundedColumn(Pts[0]->PixelX);
    for (int32_t i = 1; i < NumPts; i++)
    {
        GRasterStartY = std::min(GRasterStartY, Pts[i]->PixelLine);
        GRasterEndY = std::max(GRasterEndY, Pts[i]->PixelLine);
        const int32_t Column = RoundedColumn(Pts[i]->PixelX);
        GRasterMinX = std::min(GRasterMinX, Column);
        GRasterMaxX = std::max(GRasterMaxX, Column);
    }
}

// A polygon reaching past the top or bottom of the frame keeps its lines inside it; its points
// give up their sub-pixel heights for the clamped lines.
void ClampToFrame(FTransformedPoint* const* Pts, int32_t NumPts, int32_t FrameY)
{
    GRasterStartY = std::clamp(GRasterStartY, 0, FrameY);
    GRasterEndY = std::clamp(GRasterEndY, 0, FrameY);
    for (int32_t i = 0; i < NumPts; i++)
    {
        Pts[i]->PixelLine = std::clamp(Pts[i]->PixelLine, 0, FrameY);
        Pts[i]->PixelY = static_cast<float>(Pts[i]->PixelLine);
    }
}

// The nearest 16.16 value, halves to even. 64 bits: a nearly level edge moves by more than
// 32768 pixels a line, and its start lies as far beyond the point it starts from, though every
// line it writes falls between its ends.
int64_t FixedPoint(float Value)
{
    return _mm_cvtsd_si64(_mm_set_sd(static_cast<double>(Value) - 0.5));
}

// Writes one side of the lines an edge spans: X2 for an edge running down, X1 for one
// running up. The column is stepped before each line is written, so the first line already
// gets one step.
void RasterizeEdge(const FTransformedPoint& Top, const FTransformedPoint& Bottom, bool RightSide)
{
    const double Slope = (static_cast<double>(Bottom.PixelX) - Top.PixelX) * 65536.0 /
                         (static_cast<double>(Bottom.PixelY) - Top.PixelY);
    const double Start = static_cast<double>(static_cast<float>(Top.PixelLine) - Top.PixelY) * Slope +
                         static_cast<double>(Top.PixelX) * 65536.0;
    int64_t X = FixedPoint(static_cast<float>(Start));
    const int64_t Step = FixedPoint(static_cast<float>(Slope));
    FRasterLine* Line = GRasterLines + Top.PixelLine;
    for (int32_t Count = Bottom.PixelLine - Top.PixelLine; Count > 0; Count--, Line++)
    {
        X += Step;
        (RightSide ? Line->X2 : Line->X1) = static_cast<int16_t>(X >> 16);
    }
}

// TOpenPixels is a span buffer or its bitmap: anything with the rectangle test.
template <class TOpenPixels>
bool RasterizeIfOpen(FTransformedPoint* const* Pts, int32_t NumPts, const TOpenPixels* Open, int32_t FrameY)
{
    check(FrameY <= GRasterLineCount);
    FindBounds(Pts, NumPts);
    if (GRasterStartY < 0 || GRasterEndY > FrameY)
        ClampToFrame(Pts, NumPts, FrameY);
    if (Open && !Open->RectVisible(GRasterMinX, GRasterStartY, GRasterMaxX, GRasterEndY))
    {
        GRenderStats.RasterRejected++;
        return false;
    }
    GRenderStats.RasterAccepted++;
    for (int32_t i = 0, Previous = NumPts - 1; i < NumPts; Previous = i++)
    {
        const FTransformedPoint& From = *Pts[Previous];
        const FTransformedPoint& To = *Pts[i];
        if (From.PixelLine < To.PixelLine)
            RasterizeEdge(From, To, true);
        else if (From.PixelLine > To.PixelLine)
            RasterizeEdge(To, From, false);
    }
    return true;
}
}

bool RasterizePolygon(FTransformedPoint* const* Pts, int32_t NumPts, const FSpanBuffer* Buffer, int32_t FrameY)
{
    return RasterizeIfOpen(Pts, NumPts, Buffer, FrameY);
}

bool RasterizePolygon(FTransformedPoint* const* Pts, int32_t NumPts, const FSpanCoverage& Coverage, int32_t FrameY)
{
    return RasterizeIfOpen(Pts, NumPts, &Coverage, FrameY);
}
