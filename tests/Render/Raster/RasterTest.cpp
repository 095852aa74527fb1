// The point transform and the occlusion raster: outcodes, screen lines, clamping to the frame
// and the coverage of random convex polygons, pixel by pixel against exact half-planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "../RenderTestSupport.h"
#include "Raster/VoRaster.h"

namespace
{
FTransformedPoint ScreenPoint(float PixelX, float PixelY)
{
    FTransformedPoint Point{};
    Point.PixelX = PixelX;
    Point.PixelY = PixelY;
    Point.PixelLine = PixelLineOf(PixelY);
    return Point;
}

std::vector<FTransformedPoint*> PointersTo(std::vector<FTransformedPoint>& Points)
{
    std::vector<FTransformedPoint*> Pointers;
    for (FTransformedPoint& Point : Points)
        Pointers.push_back(&Point);
    return Pointers;
}

// The raster and its statistics for one test; the line table as a master frame of FrameY
// lines leaves it.
class FRasterScope
{
public:
    explicit FRasterScope(int32_t FrameY)
    {
        ReserveRasterLines(FrameY);
        ResetRenderStats();
    }
    ~FRasterScope() { FreeRasterLines(); }
    FRasterScope(const FRasterScope&) = delete;
    FRasterScope& operator=(const FRasterScope&) = delete;
};
}

TEST(PointTransform, OutcodeCountsANegativeZeroDistanceAsOutside)
{
    FSceneFrame Frame = MakeFrame(2, 2); // slopes of exactly 1
    ASSERT_EQ(Frame.SlopeLeft, 1.0f);
    struct FCase
    {
        FVector View;
        uint8_t Outcode;
    };
    const FCase Cases[] = {
        {{0.0f, 0.0f, 10.0f}, 0},
        {{-10.0f, 0.0f, 10.0f}, 0}, // on the left slope: +0.0
        {{-10.5f, 0.0f, 10.0f}, OUT_Left},
        {{10.5f, -10.5f, 10.0f}, OUT_Right | OUT_Top},
        {{0.0f, 10.5f, 10.0f}, OUT_Bottom},
        {{-0.0f, 0.0f, -0.0f}, OUT_Left | OUT_Bottom}, // -0.0 + -0.0 and -0.0 - +0.0
        {{0.0f, 0.0f, 0.0f}, 0},
        {{0.0f, 0.0f, -1.0f}, OUT_AllSides},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(ViewOutcode(Frame, Case.View), Case.Outcode)
            << Case.View.X << " " << Case.View.Y << " " << Case.View.Z;
}

TEST(PointTransform, ProjectsOnlyPointsInsideEverySlope)
{
    FSceneFrame Frame = MakeFrame(640, 480, FVector(100.0f, 0.0f, 0.0f));
    FTransformedPoint Inside{}, Beyond{};
    Inside.PixelX = Beyond.PixelX = -1.0f;
    // The default view looks along +X with view X along world Y and view Y along world -Z.
    TransformModelPoint(Inside, Frame, FVector(420.0f, 160.0f, -120.0f));
    EXPECT_EQ(Inside.Outcode, 0);
    EXPECT_FLOAT_EQ(Inside.ViewPoint.Z, 320.0f);
    EXPECT_FLOAT_EQ(Inside.ProjScale, 1.0f);
    EXPECT_FLOAT_EQ(Inside.PixelX, 160.0f + Frame.PixelCenterX);
    EXPECT_FLOAT_EQ(Inside.PixelY, 120.0f + Frame.PixelCenterY);
    EXPECT_EQ(Inside.PixelLine, PixelLineOf(Inside.PixelY));
    TransformModelPoint(Beyond, Frame, FVector(420.0f, -400.0f, 0.0f));
    EXPECT_EQ(Beyond.Outcode, OUT_Left);
    EXPECT_EQ(Beyond.PixelX, -1.0f);
}

TEST(PointTransform, PixelLineRoundsHalvesToEven)
{
    const std::pair<float, int32_t> Cases[] = {{1.0f, 0}, {2.0f, 2}, {3.0f, 2}, {3.25f, 3}, {0.75f, 0},
                                               {0.5f, 0}, {-0.5f, -1}, {4.0f, 4}};
    for (const auto& [PixelY, Line] : Cases)
        EXPECT_EQ(PixelLineOf(PixelY), Line) << PixelY;
}

TEST(Raster, APolygonReachingAboveTheFrameTakesClampedLines)
{
    FRasterScope Scope(100);
    std::vector<FTransformedPoint> Above = {ScreenPoint(10.0f, -20.3f), ScreenPoint(50.0f, 30.6f),
                                            ScreenPoint(5.0f, 30.6f)};
    std::vector<FTransformedPoint*> Pointers = PointersTo(Above);
    ASSERT_TRUE(RasterizePolygon(Pointers.data(), 3, nullptr, 100));
    EXPECT_EQ(GRasterStartY, 0);
    EXPECT_EQ(GRasterEndY, 30);
    for (const FTransformedPoint& Point : Above)
    {
        EXPECT_EQ(Point.PixelY, static_cast<float>(Point.PixelLine));
        EXPECT_GE(Point.PixelLine, 0);
    }

    std::vector<FTransformedPoint> Inside = {ScreenPoint(10.0f, 2.3f), ScreenPoint(50.0f, 30.6f),
                                             ScreenPoint(5.0f, 30.6f)};
    Pointers = PointersTo(Inside);
    ASSERT_TRUE(RasterizePolygon(Pointers.data(), 3, nullptr, 100));
    EXPECT_EQ(Inside[0].PixelY, 2.3f);
    EXPECT_EQ(Inside[1].PixelY, 30.6f);
}

TEST(Raster, APolygonOnOneLineCoversNothing)
{
    FRasterScope Scope(100);
    FTestStack Stack;
    std::vector<FTransformedPoint> Flat = {ScreenPoint(10.0f, 40.2f), ScreenPoint(50.0f, 40.4f),
                                           ScreenPoint(30.0f, 40.1f)};
    std::vector<FTransformedPoint*> Pointers = PointersTo(Flat);
    EXPECT_TRUE(RasterizePolygon(Pointers.data(), 3, nullptr, 100));
    EXPECT_EQ(GRasterStartY, GRasterEndY);
    FSpanBuffer Screen;
    Screen.InitScreen(100, 100, Stack.Get());
    FSpanBuffer Spans;
    Spans.Init(GRasterStartY, GRasterEndY, Stack.Get());
    EXPECT_FALSE(Spans.Occlude(Screen, GRasterStartY, GRasterEndY, GRasterLines + GRasterStartY));
    EXPECT_EQ(Screen.SpanCount, 100);
}

TEST(Raster, ASpanBufferRejectsAPolygonWhoseRectangleIsClosed)
{
    FRasterScope Scope(100);
    FTestStack Stack;
    std::vector<FTransformedPoint> Square = {ScreenPoint(10.0f, 10.0f), ScreenPoint(30.0f, 10.0f),
                                             ScreenPoint(30.0f, 30.0f), ScreenPoint(10.0f, 30.0f)};
    std::vector<FTransformedPoint*> Pointers = PointersTo(Square);
    FSpanBuffer Open;
    FillBuffer(Open, Stack.Get(), 0, std::vector<FLineRuns>(100, FLineRuns{{25, 40}}));
    FSpanBuffer Closed;
    FillBuffer(Closed, Stack.Get(), 0, std::vector<FLineRuns>(100, FLineRuns{{40, 60}}));
    EXPECT_TRUE(RasterizePolygon(Pointers.data(), 4, &Open, 100));
    EXPECT_FALSE(RasterizePolygon(Pointers.data(), 4, &Closed, 100));
    EXPECT_TRUE(RasterizePolygon(Pointers.data(), 4, nullptr, 100));
    EXPECT_EQ(GRenderStats.RasterAccepted, 2);
    EXPECT_EQ(GRenderStats.RasterRejected, 1);
}

namespace
{
// The inward half-planes of a convex polygon: the signed distance of a point to its boundary,
// positive inside.
class FHalfPlanes
{
public:
    explicit FHalfPlanes(const std::vector<FTransformedPoint>& Polygon)
    {
        double CentreX = 0.0, CentreY = 0.0;
        for (const FTransformedPoint& Point : Polygon)
        {
            CentreX += Point.PixelX / Polygon.size();
            CentreY += Point.PixelY / Polygon.size();
        }
        for (size_t i = 0, Previous = Polygon.size() - 1; i < Polygon.size(); Previous = i++)
        {
            const double PX = Polygon[Previous].PixelX, PY = Polygon[Previous].PixelY;
            double NX = -(Polygon[i].PixelY - PY), NY = Polygon[i].PixelX - PX;
            const double Length = std::hypot(NX, NY);
            if (Length == 0.0)
                continue;
            const double Sign = NX * (CentreX - PX) + NY * (CentreY - PY) < 0.0 ? -1.0 : 1.0;
            NX *= Sign / Length;
            NY *= Sign / Length;
            Planes.push_back({NX, NY, NX * PX + NY * PY});
        }
    }

    double Distance(double X, double Y) const
    {
        double Nearest = INFINITY;
        for (const FPlane2D& Plane : Planes)
            Nearest = std::min(Nearest, Plane.NX * X + Plane.NY * Y - Plane.W);
        return Nearest;
    }

private:
    struct FPlane2D
    {
        double NX, NY, W;
    };
    std::vector<FPlane2D> Planes;
};
}

// Screen positions put a pixel's centre one unit past its index (the frame's pixel centre
// is at half its size plus one half), so pixel (x, y) is judged at (x + 1, y + 1).
TEST(Raster, CoversRandomConvexPolygonsWithinAPixel)
{
    constexpr int32_t WIDTH = 160, HEIGHT = 120;
    FRasterScope Scope(HEIGHT);
    std::mt19937 Random(11);
    std::uniform_real_distribution<float> Unit(0.0f, 1.0f);
    for (int32_t Round = 0; Round < 300; Round++)
    {
        const int32_t Count = 3 + Round % 10;
        const float CentreX = 20.0f + Unit(Random) * (WIDTH - 40), CentreY = 20.0f + Unit(Random) * (HEIGHT - 40);
        const float RadiusX = 1.0f + Unit(Random) * 40.0f, RadiusY = 1.0f + Unit(Random) * 40.0f;
        std::vector<float> Angles;
        for (int32_t i = 0; i < Count; i++)
            Angles.push_back(Unit(Random) * 6.2831853f);
        std::sort(Angles.begin(), Angles.end()); // clockwise on a screen whose Y runs down
        std::vector<FTransformedPoint> Polygon;
        for (float Angle : Angles)
            Polygon.push_back(ScreenPoint(std::clamp(CentreX + RadiusX * std::cos(Angle), 0.0f, float(WIDTH)),
                                          std::clamp(CentreY + RadiusY * std::sin(Angle), 0.0f, float(HEIGHT))));
        std::vector<FTransformedPoint*> Pointers = PointersTo(Polygon);
        ASSERT_TRUE(RasterizePolygon(Pointers.data(), Count, nullptr, HEIGHT));
        const FHalfPlanes Inside(Polygon);
        for (int32_t y = 0; y < HEIGHT; y++)
            for (int32_t x = -2; x < WIDTH + 2; x++)
            {
                const bool InLines = y >= GRasterStartY && y < GRasterEndY;
                const bool Covered = InLines && x >= GRasterLines[y].X1 && x < GRasterLines[y].X2;
                const double Distance = Inside.Distance(x + 1.0, y + 1.0);
                const bool Clear = Distance > 1.0 || Distance < -1.0;
                ASSERT_TRUE(!Clear || Covered == (Distance > 1.0)) << "round " << Round << " pixel " << x << "," << y;
            }
    }
}

// A fixed table of 2880 lines would be overrun by a taller frame; the table follows the
// tallest frame made.
TEST(Raster, AFrameTallerThanTheOldTableRastersToItsBottom)
{
    constexpr int32_t HEIGHT = 4320;
    FRasterScope Scope(HEIGHT);
    std::vector<FTransformedPoint> Tall = {ScreenPoint(10.0f, 1.0f), ScreenPoint(20.0f, 1.0f),
                                           ScreenPoint(20.0f, 4320.0f), ScreenPoint(10.0f, 4320.0f)};
    std::vector<FTransformedPoint*> Pointers = PointersTo(Tall);
    ASSERT_TRUE(RasterizePolygon(Pointers.data(), 4, nullptr, HEIGHT));
    EXPECT_EQ(GRasterEndY, 4320);
    EXPECT_EQ(GRasterLines[4319].X1, 10);
    EXPECT_EQ(GRasterLines[4319].X2, 20);
}

// The per-point path transforms without library calls; it must give what the engine's own
// frame transform gives, to the bit.
TEST(PointTransform, TheFastPathMatchesTheEnginesTransform)
{
    std::mt19937 Random(5);
    const FSceneFrame Frame = MakeFrame(640, 480, FVector(12.5f, -300.0f, 77.0f), FRotator(1234, 40000, 999));
    std::uniform_real_distribution<float> Unit(-5000.0f, 5000.0f);
    for (int32_t i = 0; i < 2000; i++)
    {
        const FVector Point(Unit(Random), Unit(Random), Unit(Random));
        FTransformedPoint Out{};
        TransformModelPoint(Out, Frame, Point);
        const FVector Expected = Point.TransformPointBy(Frame.WorldToView);
        ASSERT_EQ(Out.ViewPoint.X, Expected.X);
        ASSERT_EQ(Out.ViewPoint.Y, Expected.Y);
        ASSERT_EQ(Out.ViewPoint.Z, Expected.Z);
    }
}

// A nearly level edge crosses a line boundary moving thousands of pixels a line: its 16.16 start
// and step lie far outside 32 bits, yet each line it writes must take the column the edge has
// there. Line L takes the edge's column at Y = L + 1 (pixel centres one unit past their index),
// exact to the float roundings of the start and the step.
TEST(Raster, NearlyLevelEdgesTakeTheirExactColumns)
{
    constexpr int32_t HEIGHT = 100;
    FRasterScope Scope(HEIGHT);
    struct FEdge
    {
        float X0, Y0, X1, Y1; // from the upper end to the lower
    };
    const FEdge Edges[] = {
        {10.0f, 5.999f, 900.0f, 6.001f}, // line 5 at column 455
        {900.0f, 5.999f, 10.0f, 6.001f},
        {0.0f, 10.9999f, 1900.0f, 11.0001f},
        {1500.0f, 20.99f, 20.0f, 21.02f},
        {1999.0f, 50.9995f, 1.0f, 51.0005f},
        {5.0f, 30.9f, 1995.0f, 33.1f}, // steep enough for 32 bits: as before
        {300.0f, 60.2f, 340.0f, 64.9f},
    };
    for (const FEdge& Edge : Edges)
    {
        const FTransformedPoint Top = ScreenPoint(Edge.X0, Edge.Y0), Bottom = ScreenPoint(Edge.X1, Edge.Y1);
        const FTransformedPoint Far = ScreenPoint((Edge.X0 + Edge.X1) * 0.5f, Edge.Y1 + 30.0f);
        ASSERT_LT(Top.PixelLine, Bottom.PixelLine);
        const long double Slope =
            (static_cast<long double>(Edge.X1) - Edge.X0) / (static_cast<long double>(Edge.Y1) - Edge.Y0);
        // The start and the step are rounded to float in 16.16 units: half an ulp each, twice over.
        const long double Tolerance = (2.5L * std::fabs(Slope) + std::fabs(Edge.X0)) * 0x1p-23L + 1e-3L;
        for (bool RightSide : {true, false})
        {
            // Running down in point order the edge gives each line's X2, running up its X1.
            std::vector<FTransformedPoint> Triangle = {Top, Bottom, Far};
            if (!RightSide)
                std::swap(Triangle[0], Triangle[1]);
            std::vector<FTransformedPoint*> Pointers = PointersTo(Triangle);
            ASSERT_TRUE(RasterizePolygon(Pointers.data(), 3, nullptr, HEIGHT));
            for (int32_t Line = Top.PixelLine; Line < Bottom.PixelLine; Line++)
            {
                const long double Exact = Edge.X0 + (Line + 1.0L - Edge.Y0) * Slope;
                const int32_t Column = RightSide ? GRasterLines[Line].X2 : GRasterLines[Line].X1;
                EXPECT_GE(Exact, Column - Tolerance) << Edge.X0 << "," << Edge.Y0 << " line " << Line;
                EXPECT_LT(Exact, Column + 1 + Tolerance) << Edge.X0 << "," << Edge.Y0 << " line " << Line;
            }
        }
    }
    std::vector<FTransformedPoint> Example = {ScreenPoint(10.0f, 5.999f), ScreenPoint(900.0f, 6.001f),
                                              ScreenPoint(500.0f, 40.0f)};
    std::vector<FTransformedPoint*> Pointers = PointersTo(Example);
    ASSERT_TRUE(RasterizePolygon(Pointers.data(), 3, nullptr, HEIGHT));
    EXPECT_EQ(GRasterLines[5].X1, 10);
    EXPECT_EQ(GRasterLines[5].X2, 455);
}
