// The decal clip: a decal's quad cut to the pyramid of one visible polygon of its surface.
#include <gtest/gtest.h>

#include <cmath>

#include "../RenderTestSupport.h"
#include "ClipTestSupport.h"
#include "Raster/VoRaster.h"

namespace
{
// A wall at depth 300 facing the eye, which looks along +X from the origin: world Y is the
// view's X, world Z its -Y.
const FVector WALL_BASE(300.0f, 0.0f, 0.0f);
const FVector WALL_NORMAL(-2.0f, 0.0f, 0.0f); // not of unit length: the clip normalises it

// The clipped polygon of the wall with the given world corners, as the polygon clip hands it.
struct FWallPolygon
{
    std::vector<FTransformedPoint> Points;
    // These addresses point into Points, so Points must not grow once they are taken, and a copy
    // of this struct would still point at the original's elements.
    std::vector<FTransformedPoint*> Pointers;

    FWallPolygon(const FSceneFrame& Frame, const std::vector<FVector>& Corners)
    {
        // Sized in full before any address is taken; growing the vector point by point could move
        // the elements and leave Pointers dangling.
        Points.resize(Corners.size());
        for (size_t i = 0; i < Corners.size(); i++)
            TransformModelPoint(Points[i], Frame, Corners[i]);
        for (FTransformedPoint& Point : Points)
            Pointers.push_back(&Point);
    }
};

// Corners run top left, top right, bottom right, bottom left: clockwise as the eye sees them. The
// triangle and the circle below keep the same winding.
std::vector<FVector> WallRectangle(float Left, float Right, float Bottom, float Top)
{
    return {FVector(300.0f, Left, Top), FVector(300.0f, Right, Top), FVector(300.0f, Right, Bottom),
            FVector(300.0f, Left, Bottom)};
}

FDecalQuad Decal(float Left, float Right, float Bottom, float Top, float DrawScale = 1.0f)
{
    FDecalQuad Quad;
    // Corners are offsets from BasePoint, hence X = 0 on a wall at X = 300. They run from the
    // bottom left to the bottom right and then up, the opposite winding to the wall's.
    Quad.Corners[0] = FVector(0.0f, Left, Bottom);
    Quad.Corners[1] = FVector(0.0f, Right, Bottom);
    Quad.Corners[2] = FVector(0.0f, Right, Top);
    Quad.Corners[3] = FVector(0.0f, Left, Top);
    Quad.BasePoint = WALL_BASE;
    Quad.SurfaceNormal = WALL_NORMAL;
    Quad.AmbientGlow = 64;
    Quad.ScaleGlow = 1.0f;
    Quad.DrawScale = DrawScale;
    return Quad;
}

int32_t ClipOnto(const FSceneFrame& Frame, const FDecalQuad& Quad, FWallPolygon& Wall, FTransVertex**& Out)
{
    return ClipDecal(Frame, Quad, Wall.Pointers.data(), static_cast<int32_t>(Wall.Pointers.size()), Out);
}
}

TEST(ClipDecal, KeepsOrCutsTheQuadByThePolygonsPyramid)
{
    struct FCase
    {
        const char* Name;
        std::vector<FVector> Wall;
        int32_t Count;
    };
    // The decal spans -20 to 20 both ways. A wall starting at Y = 0 leaves the strip 0 to 20,
    // still four points. The diagonal wall keeps Y + Z <= 0: the corner (20, 20) goes, while (20,
    // -20) and (-20, 20) lie exactly on the edge and must each count once, which gives 3.
    const FCase Cases[] = {
        {"inside", WallRectangle(-100, 100, -100, 100), 4},
        {"beyond one edge", WallRectangle(-100, -50, -100, 100), 0},
        {"across one edge", WallRectangle(0, 100, -100, 100), 4},
        {"across a corner", WallRectangle(0, 100, 0, 100), 4},
        {"across a diagonal", {FVector(300, -100, 100), FVector(300, 100, -100), FVector(300, -100, -100)}, 3},
    };
    const FSceneFrame Frame = MakeFrame(640, 480);
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FWallPolygon Wall(Frame, Case.Wall);
        FTransVertex** Out = nullptr;
        const int32_t Count = ClipOnto(Frame, Decal(-20, 20, -20, 20), Wall, Out);
        EXPECT_EQ(Count, Case.Count);
        for (int32_t i = 0; i < Count; i++)
        {
            // Lifted one unit off the wall, towards the eye.
            EXPECT_NEAR(Out[i]->ViewPoint.Z, 299.0f, 1e-3f);
            const FVector World = Out[i]->ViewPoint.TransformPointBy(Frame.ViewToWorld);
            EXPECT_GE(World.Y, std::min(-20.0f, Case.Wall[0].Y) - 1e-3f);
        }
    }
}

TEST(ClipDecal, TextureCoordinatesFollowTheCornersAndTheDrawScale)
{
    const FSceneFrame Frame = MakeFrame(640, 480);
    FWallPolygon Wall(Frame, WallRectangle(-100, 100, -100, 100));
    FTransVertex** Out = nullptr;
    ASSERT_EQ(ClipOnto(Frame, Decal(-20, 20, -20, 20, 2.0f), Wall, Out), 4);
    // U grows from corner 0 to corner 1 and V from corner 1 to corner 2, both starting at corner
    // 0. The quad is 40 units wide, so a draw scale of 2 gives 40 / 2 = 20.
    const float Expected[4][2] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    for (int32_t i = 0; i < 4; i++)
    {
        EXPECT_NEAR(Out[i]->U, Expected[i][0], 1e-4f) << i;
        EXPECT_NEAR(Out[i]->V, Expected[i][1], 1e-4f) << i;
        EXPECT_EQ(Out[i]->Outcode, 0);
        EXPECT_EQ(Out[i]->Fog.X + Out[i]->Fog.Y + Out[i]->Fog.Z + Out[i]->Fog.W, 0.0f);
    }
}

TEST(ClipDecal, BrightnessComesFromTheActorsGlowClampedToOne)
{
    struct FCase
    {
        uint8_t AmbientGlow;
        float ScaleGlow;
        float Brightness;
    };
    // The values fit AmbientGlow / 256 + ScaleGlow / 2, held to 0..1: 64 gives 0.25 + 0.5 = 0.75,
    // 255 with scale 2 passes 1 and stops there, and scale -1 stops at 0. The unclamped results
    // are exact in binary, so the checks below can compare without a tolerance.
    const FCase Cases[] = {{64, 1.0f, 0.75f}, {255, 2.0f, 1.0f}, {0, -1.0f, 0.0f}, {128, 0.0f, 0.5f}};
    const FSceneFrame Frame = MakeFrame(640, 480);
    FWallPolygon Wall(Frame, WallRectangle(-100, 100, -100, 100));
    for (const FCase& Case : Cases)
    {
        FDecalQuad Quad = Decal(-20, 20, -20, 20);
        Quad.AmbientGlow = Case.AmbientGlow;
        Quad.ScaleGlow = Case.ScaleGlow;
        FTransVertex** Out = nullptr;
        ASSERT_EQ(ClipOnto(Frame, Quad, Wall, Out), 4);
        const FPlane Expected(Case.Brightness, Case.Brightness, Case.Brightness, 0.0f);
        EXPECT_EQ(Out[0]->Light.X, Expected.X);
        EXPECT_EQ(Out[0]->Light.Z, Expected.Z);
        EXPECT_EQ(Out[0]->Light.W, 0.0f);
    }
}

TEST(ClipDecal, PointsBeyondASlopeTakeClampedScreenPositions)
{
    const FSceneFrame Frame = MakeFrame(640, 480);
    // Wide enough to contain the whole decal, so the polygon's pyramid cuts nothing and the four
    // corners come out in their given order, even those outside the view.
    FWallPolygon Wall(Frame, WallRectangle(-1000, 1000, -1000, 1000));
    FTransVertex** Out = nullptr;
    ASSERT_EQ(ClipOnto(Frame, Decal(-600, -200, -100, 100), Wall, Out), 4);
    int32_t Beyond = 0;
    for (int32_t i = 0; i < 4; i++)
    {
        Beyond += Out[i]->Outcode != 0;
        EXPECT_GE(Out[i]->PixelX, 0.0f);
        EXPECT_LE(Out[i]->PixelX, 639.0f);
        EXPECT_GE(Out[i]->PixelY, 0.0f);
        EXPECT_LE(Out[i]->PixelY, 479.0f);
    }
    // The two corners at Y = -600 lie past the left slope; the two at Y = -200 are still within
    // it.
    EXPECT_EQ(Beyond, 2);
    // A corner inside every slope keeps its projection.
    EXPECT_EQ(Out[1]->Outcode, 0);
    // Out[1] is the corner at Y = -200, which is view X. The divisor is 299, not the wall's 300,
    // because the decal is lifted before it is projected.
    EXPECT_FLOAT_EQ(Out[1]->PixelX, Frame.PixelCenterX - 200.0f * Frame.Projection.Z / 299.0f);
}

// A decal on a many-sided polygon keeps one point per edge it crosses: far more than the
// 23 points the old fixed arrays held, and nothing stops.
TEST(ClipDecal, AManySidedPolygonGivesAsManyPointsAsItCuts)
{
    const FSceneFrame Frame = MakeFrame(640, 480);
    std::vector<FVector> Circle;
    for (int32_t i = 0; i < 64; i++)
    {
        // The negative angle goes from the right towards the bottom, the winding of WallRectangle.
        const double Angle = -2.0 * PI * i / 64.0;
        Circle.push_back(FVector(300.0f, 100.0f * static_cast<float>(std::cos(Angle)), 100.0f * static_cast<float>(std::sin(Angle))));
    }
    FWallPolygon Wall(Frame, Circle);
    FTransVertex** Out = nullptr;
    // The quad reaches 150 each way and the circle has radius 100, so all four decal corners are
    // cut off and the result is close to the 64-sided polygon itself.
    const int32_t Count = ClipOnto(Frame, Decal(-150, 150, -150, 150), Wall, Out);
    EXPECT_GE(Count, 60);
    // Cutting a convex polygon by one plane removes at least one point and adds at most two, a net
    // gain of one at most. Four corners and 64 planes therefore give no more than 68 points.
    EXPECT_LE(Count, 64 + 4);
}
