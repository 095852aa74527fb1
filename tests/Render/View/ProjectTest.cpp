// Projection between world and screen in every render map.
#include <gtest/gtest.h>

#include "../RenderTestSupport.h"
#include "View/VoView.h"

namespace
{
// OrthoZoom 9600 on a 640 wide frame: one world unit a pixel.
constexpr float ORTHO_ZOOM = 9600.0f;
}

// In the orthographic maps the offset from the eye is added to the centre (320, 240), with world Z
// pointing up the screen: a Z of 290 seen from 300 gives row 250. In perspective the scale is 320
// / depth: at depth 100 it is 3.2, so 50 to the side lands at 320 + 160 = 480. A false result
// still fills the outputs: depth 0.005 becomes 0.025 and the scale 12800.
TEST(Project, MapsWorldPointsToTheScreenInEveryRenderMap)
{
    struct FCase
    {
        int32_t RendMap;
        FVector Eye;
        FVector Point;
        float X, Y, Scale;
        bool Result;
    };
    const FCase Cases[] = {
        {REN_OrthXY, {100, 200, 300}, {110, 190, 0}, 330, 230, 1, true},
        {REN_OrthXZ, {100, 200, 300}, {110, 0, 310}, 330, 230, 1, true},
        {REN_OrthYZ, {100, 200, 300}, {0, 210, 290}, 330, 250, 1, true},
        {0, {0, 0, 0}, {100, 50, -20}, 480, 304, 3.2f, true},
        {0, {0, 0, 0}, {1.5f, 0, 0}, 320, 240, 320.0f / 1.5f, true},
        {0, {0, 0, 0}, {1, 0, 0}, 320, 240, 320, false},            // z > 1 strictly
        {0, {0, 0, 0}, {0.005f, 1, 0}, 320 + 12800, 240, 12800, false}, // |z| < 0.01 moves 0.02 deeper
        {0, {0, 0, 0}, {-0.005f, 1, 0}, 320 + 21333.334f, 240, 21333.334f, false},
        {0, {0, 0, 0}, {-100, 50, 0}, 160, 240, -3.2f, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "map " << Case.RendMap << " point " << Case.Point.X << "," << Case.Point.Y);
        const FSceneFrame Frame = MakeFrame(640, 480, Case.Eye, FRotator(), Case.RendMap, ORTHO_ZOOM);
        float X = 0, Y = 0, Scale = 0;
        EXPECT_EQ(Project(Frame, Case.RendMap, Case.Point, X, Y, &Scale), Case.Result);
        EXPECT_FLOAT_EQ(X, Case.X);
        EXPECT_FLOAT_EQ(Y, Case.Y);
        EXPECT_FLOAT_EQ(Scale, Case.Scale);
        // The scale pointer is optional, and leaving it out must not change the position or the
        // result.
        float X2 = 0, Y2 = 0;
        EXPECT_EQ(Project(Frame, Case.RendMap, Case.Point, X2, Y2, nullptr), Case.Result);
        EXPECT_EQ(X2, X);
    }
}

// The axis a map looks along comes back as 0, not as the eye's coordinate. In perspective the
// answer is false and the point is the eye.
TEST(Deproject, TakesScreenPositionsBackOnlyInTheOrthographicMaps)
{
    struct FCase
    {
        int32_t RendMap;
        int32_t X, Y;
        FVector Point;
        bool Result;
    };
    const FVector Eye(100, 200, 300);
    const FCase Cases[] = {
        {REN_OrthXY, 330, 230, {110, 190, 0}, true},
        {REN_OrthXZ, 330, 230, {110, 0, 310}, true},
        {REN_OrthYZ, 330, 250, {0, 210, 290}, true},
        {0, 330, 250, Eye, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "map " << Case.RendMap);
        const FSceneFrame Frame = MakeFrame(640, 480, Eye, FRotator(), Case.RendMap, ORTHO_ZOOM);
        // Starts at a value no case expects, so a coordinate left unwritten fails the test.
        FVector Point(-1, -1, -1);
        EXPECT_EQ(Deproject(Frame, Case.RendMap, Case.X, Case.Y, Point), Case.Result);
        EXPECT_FLOAT_EQ(Point.X, Case.Point.X);
        EXPECT_FLOAT_EQ(Point.Y, Case.Point.Y);
        EXPECT_FLOAT_EQ(Point.Z, Case.Point.Z);
    }
}
