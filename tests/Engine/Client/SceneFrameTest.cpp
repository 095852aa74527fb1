// The scene frame's projection: the constants of a plain and a widened view, the fixed axes
// of the orthographic maps, and the world-space rays, corners and side planes checked against
// the view-space geometry they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "VoSceneFrame.h"

namespace
{
// Left at their defaults, the viewport sizes are 0, which by itself rules out the widening of the
// view.
FSceneViewSettings ViewOf(float FovAngle, bool HorPlusFOV = false, int32_t SizeX = 0, int32_t SizeY = 0)
{
    FSceneViewSettings View;
    View.FovAngle = FovAngle;
    View.HorPlusFOV = HorPlusFOV;
    View.ViewportSizeX = SizeX;
    View.ViewportSizeY = SizeY;
    return View;
}

// Sets nothing but the size in pixels; the projection, axes, rays and planes are filled in by
// SetupCoords.
FSceneFrame FrameOf(int32_t X, int32_t Y)
{
    FSceneFrame Frame;
    Frame.X = X;
    Frame.Y = Y;
    return Frame;
}

// Also takes planes, whose normal alone enters the product; W has to be handled by the caller.
float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

void ExpectNear(const FVector& A, const FVector& B, float Tolerance)
{
    EXPECT_NEAR(A.X, B.X, Tolerance);
    EXPECT_NEAR(A.Y, B.Y, Tolerance);
    EXPECT_NEAR(A.Z, B.Z, Tolerance);
}

TEST(SceneFrame, A640By480FrameAtNinetyDegrees)
{
    FSceneFrame Frame = FrameOf(640, 480);
    Frame.SetupCoords(FVector(0, 0, 0), FRotator(0, 0, 0), ViewOf(90.0f));
    EXPECT_EQ(Frame.FloatX, 640.0f);
    EXPECT_EQ(Frame.HalfY, 240.0f);
    EXPECT_FLOAT_EQ(Frame.PixelCenterX, 320.50005f);
    EXPECT_FLOAT_EQ(Frame.PixelCenterY, 240.50005f);
    // The offset of the first pixel's centre from the middle of the frame: 0.5 - 320 and 0.5 -
    // 240.
    EXPECT_FLOAT_EQ(Frame.Projection.X, -319.5f);
    EXPECT_FLOAT_EQ(Frame.Projection.Y, -239.5f);
    // Half the width over the tangent of half the angle: 320 / tan(45) = 320. The slopes follow
    // from it, 320 / 320 = 1 sideways and 240 / 320 = 0.75 up and down.
    EXPECT_FLOAT_EQ(Frame.Projection.Z, 320.0f);
    EXPECT_FLOAT_EQ(Frame.InvProjection.X, 1.0f / -319.5f);
    EXPECT_FLOAT_EQ(Frame.InvProjection.Z, 1.0f / 320.0f);
    EXPECT_FLOAT_EQ(Frame.SlopeLeft, 1.0f);
    EXPECT_FLOAT_EQ(Frame.SlopeRight, 1.0f);
    EXPECT_FLOAT_EQ(Frame.SlopeTop, 0.75f);
    EXPECT_FLOAT_EQ(Frame.SlopeBottom, 0.75f);
}

TEST(SceneFrame, HorPlusWidensOnlyAWideFrameOfTheViewportsShape)
{
    // The tangent grows by the ratio of 16:9 to 4:3, which is 4/3, so the distance is 960 / (4/3)
    // = 720 and the picture gains width without losing height.
    FSceneFrame Wide = FrameOf(1920, 1080);
    Wide.SetupCoords(FVector(0, 0, 0), FRotator(0, 0, 0), ViewOf(90.0f, true, 1920, 1080));
    EXPECT_FLOAT_EQ(Wide.Projection.Z, 720.0f); // t = 4/3
    EXPECT_FLOAT_EQ(Wide.SlopeBottom, 0.75f);   // the vertical slope of 4:3 at 90 degrees

    struct FCase
    {
        const char* Name;
        int32_t X, Y;
        bool HorPlusFOV;
        int32_t SizeX, SizeY;
    };
    // Cases in which the view must stay as it is: the frame is no wider than 4:3, the switch is
    // off, the shape differs from the viewport's (2 against 1.78), or the viewport has no size to
    // compare with.
    const FCase Plain[] = {
        {"exactly 4:3", 1440, 1080, true, 1440, 1080},
        {"narrower than 4:3", 1000, 1000, true, 1000, 1000},
        {"switch off or no client", 1920, 1080, false, 1920, 1080},
        {"sub-frame of another shape", 200, 100, true, 1920, 1080},
        {"viewport without a size", 1920, 1080, true, 0, 0},
    };
    for (const FCase& Case : Plain)
    {
        FSceneFrame Frame = FrameOf(Case.X, Case.Y);
        Frame.SetupCoords(FVector(0, 0, 0), FRotator(0, 0, 0), ViewOf(90.0f, Case.HorPlusFOV, Case.SizeX, Case.SizeY));
        EXPECT_FLOAT_EQ(Frame.Projection.Z, Case.X * 0.5f) << Case.Name; // t = tan(45) = 1
    }
    // Within 1 % of the viewport's shape still counts as the same shape.
    FSceneFrame Close = FrameOf(1920, 1090);
    // 1920 / 1090 is 1.761 against the viewport's 1.778, about 0.9 % apart. The widening then uses
    // the frame's own shape: t = 5760 / 4360 = 1.321 and a distance of about 726.7.
    Close.SetupCoords(FVector(0, 0, 0), FRotator(0, 0, 0), ViewOf(90.0f, true, 1920, 1080));
    EXPECT_NEAR(Close.Projection.Z, 960.0 / (1920.0 * 3 / (1090.0 * 4)), 1e-3);
}

TEST(SceneFrame, OrthographicMapsKeepFixedAxesAndMoveTheOrigin)
{
    struct FCase
    {
        int32_t RendMap;
        FVector X, Y, Z;
    };
    const FCase Cases[] = {
        {13, FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)},
        {14, FVector(1, 0, 0), FVector(0, 0, -1), FVector(0, 1, 0)},
        {15, FVector(0, 1, 0), FVector(0, 0, -1), FVector(1, 0, 0)},
    };
    for (const FCase& Case : Cases)
    {
        FSceneFrame Frame = FrameOf(320, 240);
        FSceneViewSettings View = ViewOf(90.0f);
        View.RendMap = Case.RendMap;
        View.OrthoZoom = 9600.0f;
        // The rotation is deliberately not zero: the axes expected below are fixed, so it must
        // have no effect on them.
        Frame.SetupCoords(FVector(10, 20, 30), FRotator(4000, 12000, 900), View);
        // A tolerance of zero asks for exact axes, which holds because they are constants and not
        // worked out from angles.
        ExpectNear(Frame.WorldToView.XAxis, Case.X, 0.0f);
        ExpectNear(Frame.WorldToView.YAxis, Case.Y, 0.0f);
        ExpectNear(Frame.WorldToView.ZAxis, Case.Z, 0.0f);
        ExpectNear(Frame.WorldToView.Origin, FVector(10, 20, 30), 0.0f);
        EXPECT_FLOAT_EQ(Frame.OrthoScale, 2.0f) << Case.RendMap; // 9600 / (320 * 15)
    }
}

TEST(SceneFrame, ThePerspectiveViewLooksAlongTheRotation)
{
    // Yaw 0 looks along +X with Y to the right on screen and Z up (view Y down).
    FSceneFrame Frame = FrameOf(640, 480);
    Frame.SetupCoords(FVector(5, 6, 7), FRotator(0, 0, 0), ViewOf(90.0f));
    ExpectNear(Frame.WorldToView.ZAxis, FVector(1, 0, 0), 1e-6f);
    ExpectNear(Frame.WorldToView.XAxis, FVector(0, 1, 0), 1e-6f);
    ExpectNear(Frame.WorldToView.YAxis, FVector(0, 0, -1), 1e-6f);
    // A point 100 units ahead of the eye along +X lands at view depth 100 with no sideways part.
    ExpectNear(FVector(105, 6, 7).TransformPointBy(Frame.WorldToView), FVector(0, 0, 100), 1e-4f);
}

TEST(SceneFrame, ViewToWorldUndoesWorldToViewForAnyRotation)
{
    // The rotations have negative components and one above 65535, so the inverse is tested beyond
    // a single positive turn.
    const FRotator Rotations[] = {FRotator(0, 0, 0), FRotator(8192, 0, 0), FRotator(-3000, 25000, 7000),
                                  FRotator(16384, 49152, -12000), FRotator(60000, 123456, 31000)};
    const FVector Point(123.5f, -77.25f, 901.0f);
    for (const FRotator& Rotation : Rotations)
    {
        FSceneFrame Frame = FrameOf(800, 600);
        Frame.SetupCoords(FVector(-40, 250, 3), Rotation, ViewOf(75.0f));
        // Goes there and back through both transforms, so an error in the axes or in the origin of
        // either one shows up. The tolerance leaves room for float rounding at coordinates near
        // 900.
        const FVector Back = Point.TransformPointBy(Frame.WorldToView).TransformPointBy(Frame.ViewToWorld);
        ExpectNear(Back, Point, 2e-3f);
    }
}

TEST(SceneFrame, RaysCornersAndSidePlanesFollowTheFrameEdges)
{
    FSceneFrame Frame = FrameOf(800, 500);
    const FVector Eye(-40, 250, 3);
    // Must be set before SetupCoords, which works out the clip corners from it. In view space the
    // plane reads -Z = -1000, that is a depth of 1000.
    Frame.DepthClip = FPlane(0, 0, -1, -1000.0f);
    Frame.SetupCoords(Eye, FRotator(-3000, 25000, 7000), ViewOf(100.0f));
    // The distance at which one view unit equals one pixel, so half the frame size gives its edges
    // directly; here 400 / tan(50), about 335.6.
    const float D = Frame.Projection.Z;
    for (int32_t i = 0; i < 2; i++)
    {
        for (int32_t k = 0; k < 2; k++)
        {
            // The corner of the frame at depth D, in view space and in world space.
            const FVector ViewCorner((i ? 1 : -1) * Frame.HalfX, (k ? 1 : -1) * Frame.HalfY, D);
            const FVector WorldCorner = ViewCorner.TransformPointBy(Frame.ViewToWorld);
            // The first index picks left or right and the second top or bottom: 0 is left top, 1
            // left bottom, 2 right top and 3 right bottom.
            const FVector Ray = Frame.EdgeRays[2 * i + k];
            EXPECT_NEAR(Dot(Ray, Ray), 1.0f, 1e-5f);
            const FVector Along = WorldCorner - Eye;
            const float Length = std::sqrt(Dot(Along, Along));
            ExpectNear(Ray, Along * (1.0f / Length), 1e-5f);
            // The corner point lies on the ray at view depth 1000, or nearer where the ray's
            // depth share is below 0.75 (a wide view's corners).
            const FVector Reached = Frame.DepthClipCorners[2 * i + k].TransformPointBy(Frame.WorldToView);
            // For this frame the share is 335.6 / 578.9, about 0.58. Being under 0.75 it pulls the
            // corner in to a depth of 1000 x 0.58 / 0.75, about 773.
            const float Share = D / std::sqrt(Dot(ViewCorner, ViewCorner));
            EXPECT_NEAR(Reached.Z, 1000.0f * Share / std::max(Share, 0.75f), 0.05f);
            // Dividing both points by their depth compares direction alone, so this holds however
            // near the corner was pulled.
            ExpectNear(Reached * (1.0f / Reached.Z), ViewCorner * (1.0f / D), 1e-4f);
        }
    }
    // Bottom, top, right, left: each passes through the eye and its edge, the view centre inside.
    const FVector EdgePoints[4] = {FVector(0, Frame.HalfY, D), FVector(0, -Frame.HalfY, D),
                                   FVector(Frame.HalfX, 0, D), FVector(-Frame.HalfX, 0, D)};
    const FVector Centre = FVector(0, 0, D).TransformPointBy(Frame.ViewToWorld);
    for (int32_t j = 0; j < 4; j++)
    {
        const FPlane& Plane = Frame.SidePlanes[j];
        // With normals of length one, the product less W is a distance in world units, which the
        // checks below rely on.
        EXPECT_NEAR(Dot(Plane, Plane), 1.0f, 1e-5f) << j;
        EXPECT_NEAR(Dot(Plane, Eye) - Plane.W, 0.0f, 1e-3f) << j;
        EXPECT_NEAR(Dot(Plane, EdgePoints[j].TransformPointBy(Frame.ViewToWorld)) - Plane.W, 0.0f, 0.05f) << j;
        // A positive distance means that the normal points into the view; code that culls by these
        // planes depends on that sign.
        EXPECT_GT(Dot(Plane, Centre) - Plane.W, 1.0f) << j;
    }
}

TEST(SceneFrame, WithoutDepthClipEveryCornerIsTheEye)
{
    FSceneFrame Frame = FrameOf(640, 480);
    const FVector Eye(300, -20, 64);
    // DepthClip is left as the frame was created, so there is no plane to meet and the four
    // corners fall back to the eye.
    Frame.SetupCoords(Eye, FRotator(1000, 2000, 3000), ViewOf(90.0f));
    for (const FVector& Corner : Frame.DepthClipCorners)
        ExpectNear(Corner, Eye, 1e-3f);
}

}
