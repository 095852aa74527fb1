// The polygon clip: which planes it runs, what it keeps on a plane, whether it leaves anything,
// the point cache, and random polygons checked against a numpy recomputation of the view clip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "../RenderTestSupport.h"
#include "ClipTestSupport.h"

namespace
{
// The default view looks along +X: view X is world Y, view Y is world -Z, depth is world X.
FVector World(float ViewX, float ViewY, float Depth)
{
    return FVector(Depth, ViewX, -ViewY);
}

int32_t Clip(int32_t Node, std::vector<FTransformedPoint*>* Points = nullptr)
{
    FTransformedPoint** Out = nullptr;
    const int32_t Count = ClipPolygon(Node, Out);
    if (Points)
        Points->assign(Out, Out + Count);
    return Count;
}

// A 640 x 480 frame at the origin whose view axes are exactly world Y, -Z and X, so that the
// view coordinates of a zero keep its sign.
FSceneFrame ExactAxesFrame()
{
    FSceneFrame Frame = MakeFrame(640, 480);
    Frame.WorldToView.Origin = FVector(0.0f, 0.0f, 0.0f);
    Frame.WorldToView.XAxis = FVector(0.0f, 1.0f, 0.0f);
    Frame.WorldToView.YAxis = FVector(0.0f, 0.0f, -1.0f);
    Frame.WorldToView.ZAxis = FVector(1.0f, 0.0f, 0.0f);
    return Frame;
}

// A new traversal: every cached point goes stale.
void NextTraversal()
{
    GTraversalStamp++;
}
}

TEST(ClipPolygon, ClipsOnlyAgainstThePlanesItsPointsCross)
{
    struct FCase
    {
        const char* Name;
        std::vector<FVector> Polygon;
        FPlane PortalPlane;
        FPlane DepthClip;
        int32_t Count;
        int32_t Clips;
    };
    const FCase Cases[] = {
        {"all left", {World(-300, -10, 100), World(-200, -10, 100), World(-250, 10, 100)}, {}, {}, 0, 0},
        {"all inside", {World(-30, -10, 100), World(20, -10, 100), World(0, 10, 100)}, {}, {}, 3, 1},
        {"one point past the left slope", {World(-300, -10, 200), World(20, -10, 200), World(20, 10, 200), World(-20, 10, 200)},
         {}, {}, 5, 1},
        {"portal plane unset", {World(-30, -10, 100), World(20, -10, 100), World(0, 10, 100)}, {1, 0, 0, 0}, {}, 3, 1},
        {"portal plane cuts", {World(-30, -10, 100), World(20, -10, 100), World(0, 10, 100)}, {1, 0, 0, -5}, {}, 4, 1},
        {"depth plane unset", {World(-30, -10, 100), World(20, -10, 300), World(0, 10, 300)}, {}, {0, 0, -1, 0}, 3, 1},
        {"depth plane cuts", {World(-30, -10, 100), World(20, -10, 300), World(0, 10, 300)}, {}, {0, 0, -1, -200}, 3, 1},
        {"depth plane passes", {World(-30, -10, 100), World(20, -10, 150), World(0, 10, 150)}, {}, {0, 0, -1, -200}, 3, 1},
        {"behind the portal", {World(-30, -10, 100), World(20, -10, 100), World(0, 10, 100)}, {1, 0, 0, 50}, {}, 0, 1},
        {"around the view", {World(-300, -300, 100), World(300, -300, 100), World(300, 300, 100), World(-300, 300, 100)},
         {}, {}, 4, 1},
        {"past a corner", {World(-150, -50, 100), World(-90, -150, 100), World(-150, -150, 100)}, {}, {}, 0, 1},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FRenderMemoryScope Memory;
        FSceneFrame Frame = MakeFrame(640, 480);
        Frame.PortalPlane = Case.PortalPlane;
        Frame.DepthClip = Case.DepthClip;
        FTestModel Model;
        const int32_t Node = Model.AddNode(Case.Polygon);
        Model.Use(Frame);
        NextTraversal();
        std::vector<FTransformedPoint*> Points;
        EXPECT_EQ(Clip(Node, &Points), Case.Count);
        EXPECT_EQ(GRenderStats.Transforms, 1);
        EXPECT_EQ(GRenderStats.Clips, Case.Clips);
        for (const FTransformedPoint* Point : Points)
        {
            EXPECT_GE(Point->ViewPoint.Z * Frame.SlopeLeft + Point->ViewPoint.X, -1e-3f);
            const float PortalDistance = Point->ViewPoint.X * Case.PortalPlane.X - Case.PortalPlane.W;
            EXPECT_TRUE(Case.PortalPlane.W == 0.0f || PortalDistance >= -1e-3f);
            EXPECT_TRUE(Case.DepthClip.W == 0.0f || Point->ViewPoint.Z <= -Case.DepthClip.W + 1e-3f);
        }
        // Whether anything is left, counted alike, without the clip when a point is sure to stay.
        FPixelRect Rect;
        bool PointInView = false;
        PolygonReach(Node, Rect, PointInView);
        for (const bool InView : {false, PointInView})
        {
            ResetRenderStats();
            EXPECT_EQ(ClipLeavesPoints(Node, InView), Case.Count > 0) << InView;
            EXPECT_EQ(GRenderStats.Transforms, 1);
            EXPECT_EQ(GRenderStats.Clips, Case.Clips);
        }
    }
}

// A point on a plane survives with a distance of +0.0 and is dropped with -0.0; distances of
// the eye's own plane take their sign from the zeros of the point.
TEST(ClipPolygon, KeepsAPointAtPlusZeroAndDropsOneAtMinusZero)
{
    for (const bool Negative : {false, true})
    {
        SCOPED_TRACE(Negative ? "-0.0" : "+0.0");
        FRenderMemoryScope Memory;
        FSceneFrame Frame = ExactAxesFrame();
        const float Zero = Negative ? -0.0f : 0.0f;
        FTestModel Model;
        // The eye itself, a point past the left slope (so that the left clip runs), two inside.
        const int32_t Node =
            Model.AddNode({FVector(Zero, Zero, Zero), World(-400, 0, 200), World(-10, 0, 20), World(10, 0, 20)});
        Model.Use(Frame);
        NextTraversal();
        std::vector<FTransformedPoint*> Points;
        Clip(Node, &Points);
        const FTransformedPoint* Eye = GStampedPoints[0].Point;
        EXPECT_EQ(std::signbit(Eye->ViewPoint.X), Negative);
        EXPECT_EQ(std::find(Points.begin(), Points.end(), Eye) != Points.end(), !Negative);
    }
}

// An edge from the eye along the eye's own plane has zero distances of both signs to a side
// slope: the clip keeps it without dividing zero by zero, and no point it hands on, nor any
// later plane's crossing made from one, is no number.
TEST(ClipPolygon, AnEdgeWithZeroDistancesOfBothSignsIsKeptWithoutDividing)
{
    FRenderMemoryScope Memory;
    FSceneFrame Frame = ExactAxesFrame();
    FTestModel Model;
    // The eye (+0.0 to every slope); a point of the eye's plane at view (-0, 50, -0): -0.0 to the
    // left slope, below the bottom one; one point inside.
    const int32_t Node = Model.AddNode({FVector(0.0f, 0.0f, 0.0f), FVector(-0.0f, -0.0f, -50.0f), World(5, 5, 20)});
    Model.Use(Frame);
    NextTraversal();
    std::vector<FTransformedPoint*> Points;
    EXPECT_EQ(Clip(Node, &Points), 4); // the bottom's crossing, the inside point, the eye twice
    const FVector Below = GStampedPoints[1].Point->ViewPoint;
    ASSERT_TRUE(std::signbit(Below.X) && std::signbit(Below.Z) && Below.Y == 50.0f);
    for (const FTransformedPoint* Point : Points)
    {
        const FVector& V = Point->ViewPoint;
        EXPECT_TRUE(std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z)) << V.X << " " << V.Y << " " << V.Z;
        EXPECT_GE(V.Z * Frame.SlopeBottom - V.Y, -1e-3f);
    }
}

TEST(ClipPolygon, TransformsEachModelPointOncePerTraversal)
{
    FRenderMemoryScope Memory;
    FSceneFrame Frame = MakeFrame(640, 480);
    FTestModel Model;
    const int32_t First = Model.AddNode({World(-30, -10, 100), World(20, -10, 100), World(20, 10, 100), World(-30, 10, 100)});
    const int32_t Second = Model.AddNodeOf({1, 2, 0});
    Model.Use(Frame);
    NextTraversal();
    Clip(First);
    Clip(Second);
    EXPECT_EQ(GRenderStats.PointsTransformed, 4);
    NextTraversal();
    Clip(Second);
    EXPECT_EQ(GRenderStats.PointsTransformed, 7);
    EXPECT_EQ(GRenderStats.Transforms, 3);
}

// The cache grows to a model of more points than it was made for.
TEST(ClipPolygon, AModelOfMorePointsThanTheCacheHoldsIsClipped)
{
    FRenderMemoryScope Memory;
    FSceneFrame Frame = MakeFrame(640, 480);
    FTestModel Model;
    Model.Points.resize(DEFAULT_STAMPED_POINTS + 10, World(0, 0, 100));
    Model.Points.back() = World(-30, -10, 100);
    const int32_t Last = static_cast<int32_t>(Model.Points.size()) - 1;
    const int32_t Node = Model.AddNodeOf({Last, Last - 1, Last - 2});
    Model.Points[Last - 1] = World(20, -10, 100);
    Model.Points[Last - 2] = World(0, 10, 100);
    Model.Use(Frame);
    NextTraversal();
    EXPECT_EQ(Clip(Node), 3);
    EXPECT_GE(GStampedPointCount, Last + 1);
}

// A node's vertex count is a byte: 255 points crossing every side and both planes fit.
TEST(ClipPolygon, ANodeOf255PointsCrossingEveryPlaneFits)
{
    FRenderMemoryScope Memory;
    FSceneFrame Frame = MakeFrame(640, 480);
    Frame.PortalPlane = FPlane(0.3f, 0.2f, 1.0f, 150.0f);
    Frame.DepthClip = FPlane(0.0f, 0.0f, -1.0f, -260.0f);
    std::vector<FVector> Circle;
    for (int32_t i = 0; i < 255; i++)
    {
        const double Angle = 2.0 * PI * i / 255.0;
        Circle.push_back(FVector(200.0f + 150.0f * static_cast<float>(std::sin(Angle)),
                                 400.0f * static_cast<float>(std::cos(Angle)), 300.0f * static_cast<float>(std::sin(Angle))));
    }
    FTestModel Model;
    const int32_t Node = Model.AddNode(Circle);
    Model.Use(Frame);
    NextTraversal();
    const int32_t Count = Clip(Node);
    EXPECT_GT(Count, 0);
    EXPECT_LE(Count, MAX_CLIP_POINTS);
}

namespace
{
std::string RunOracle(const std::string& Cases)
{
    const char* Tools = std::getenv("TARVEX_TOOLS");
    const std::string Command = std::string(TARVEX_NUMPY_PYTHON) + " '" + (Tools ? Tools : "tests/tools") +
                                "/view_clip_oracle.py' '" + Cases + "' 2>&1";
    std::string Output;
    if (FILE* Pipe = popen(Command.c_str(), "r"))
    {
        char Chunk[4096];
        for (size_t Read; (Read = fread(Chunk, 1, sizeof(Chunk), Pipe)) > 0;)
            Output.append(Chunk, Read);
        if (pclose(Pipe) != 0 && Output.empty())
            Output = "the oracle failed: " + Command;
    }
    return Output;
}

void WriteVector(std::FILE* Out, const FVector& V)
{
    std::fprintf(Out, " %.9g %.9g %.9g", V.X, V.Y, V.Z);
}

void WritePlane(std::FILE* Out, const FPlane& P)
{
    std::fprintf(Out, " %.9g %.9g %.9g %.9g", P.X, P.Y, P.Z, P.W);
}
}

TEST(ClipPolygon, AgreesWithANumpyRecomputationOfTheViewClip)
{
    FRenderMemoryScope Memory;
    std::mt19937 Random(2026);
    std::uniform_real_distribution<float> Unit(-1.0f, 1.0f);
    char Path[] = "/tmp/ViewClip-XXXXXX";
    const int Handle = mkstemp(Path);
    ASSERT_GE(Handle, 0);
    std::FILE* Out = fdopen(Handle, "w");
    for (int32_t Case = 0; Case < 1500; Case++)
    {
        const FVector Eye(Unit(Random) * 500.0f, Unit(Random) * 500.0f, Unit(Random) * 200.0f);
        const FRotator Rotation(static_cast<int32_t>(Unit(Random) * 8000), static_cast<int32_t>(Unit(Random) * 32768),
                                static_cast<int32_t>(Unit(Random) * 4000));
        FSceneFrame Frame = MakeFrame(640, 480, Eye, Rotation);
        if (Case % 3 == 1)
            Frame.PortalPlane = FPlane(FVector(Unit(Random), Unit(Random), 1.0f).SafeNormal(), 50.0f + 100.0f * Unit(Random));
        if (Case % 4 == 2)
            Frame.DepthClip = FPlane(0.0f, 0.0f, -1.0f, -(150.0f + 100.0f * Unit(Random)));
        // A convex polygon around a point in front of the eye, in a random plane, large enough
        // to cross the sides often.
        const FVector Centre = FVector(Unit(Random) * 200.0f, Unit(Random) * 150.0f, 150.0f + 100.0f * Unit(Random))
                                   .TransformPointBy(Frame.ViewToWorld);
        const FVector U = FVector(Unit(Random), Unit(Random), Unit(Random)).SafeNormal();
        FVector V = FVector(Unit(Random), Unit(Random), Unit(Random));
        V = (V - U * (V.X * U.X + V.Y * U.Y + V.Z * U.Z)).SafeNormal();
        const float Radius = 20.0f + 250.0f * std::fabs(Unit(Random));
        const int32_t Count = 3 + Case % 10;
        std::vector<float> Angles;
        for (int32_t i = 0; i < Count; i++)
            Angles.push_back(3.14159265f * Unit(Random));
        std::sort(Angles.begin(), Angles.end());
        std::vector<FVector> Polygon;
        for (float Angle : Angles)
            Polygon.push_back(Centre + U * (Radius * std::cos(Angle)) + V * (Radius * std::sin(Angle)));

        FTestModel Model;
        const int32_t Node = Model.AddNode(Polygon);
        Model.Use(Frame);
        NextTraversal();
        std::vector<FTransformedPoint*> Clipped;
        Clip(Node, &Clipped);

        WriteVector(Out, Frame.WorldToView.Origin);
        WriteVector(Out, Frame.WorldToView.XAxis);
        WriteVector(Out, Frame.WorldToView.YAxis);
        WriteVector(Out, Frame.WorldToView.ZAxis);
        std::fprintf(Out, " %.9g %.9g %.9g %.9g %.9g %.9g %.9g", Frame.SlopeLeft, Frame.SlopeRight, Frame.SlopeTop,
                     Frame.SlopeBottom, Frame.Projection.Z, Frame.PixelCenterX, Frame.PixelCenterY);
        WritePlane(Out, Frame.PortalPlane);
        WritePlane(Out, Frame.DepthClip);
        std::fprintf(Out, " %d", Count);
        for (const FVector& Point : Polygon)
            WriteVector(Out, Point);
        std::fprintf(Out, " %d", static_cast<int32_t>(Clipped.size()));
        for (const FTransformedPoint* Point : Clipped)
        {
            WriteVector(Out, Point->ViewPoint);
            std::fprintf(Out, " %.9g %.9g", Point->PixelX, Point->PixelY);
        }
        std::fprintf(Out, "\n");
    }
    std::fclose(Out);
    EXPECT_EQ(RunOracle(Path), "");
    std::remove(Path);
}
