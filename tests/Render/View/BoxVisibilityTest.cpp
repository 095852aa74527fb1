// Box visibility: which answer a box gets, which counter records it, and the rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../RenderTestSupport.h"
#include "Span/VoSpanCoverage.h"
#include "View/VoView.h"

namespace
{
FBox Box(const FVector& Min, const FVector& Max)
{
    FBox Result;
    Result.Min = Min;
    Result.Max = Max;
    Result.IsValid = 1;
    return Result;
}

struct FBoxCounts
{
    int32_t In, Backs, OutPyr, SpanOcc;
    bool operator==(const FBoxCounts&) const = default;
};

FBoxCounts Counts()
{
    return {GRenderStats.BoxIn, GRenderStats.BoxBacks, GRenderStats.BoxOutPyr, GRenderStats.BoxSpanOcc};
}

std::ostream& operator<<(std::ostream& Out, const FBoxCounts& C)
{
    return Out << "in " << C.In << " backs " << C.Backs << " out " << C.OutPyr << " span " << C.SpanOcc;
}
}

TEST(IsBoxVisible, CountsEachAnswerWhereItWasDecided)
{
    // A view turned on two axes, so that "behind" is decided on all three.
    const FSceneFrame Frame = MakeFrame(640, 480, FVector(), FRotator(2000, 6000, 0));
    const FVector Z = Frame.WorldToView.ZAxis;
    const FVector Behind = Z * -300.0f;
    const FVector Ahead = Z * 300.0f;
    const FVector Left = Ahead + Frame.WorldToView.XAxis * -2000.0f;
    const FVector Half(20, 20, 20);
    FTestStack Stack;
    FSpanBuffer Open, Closed;
    Open.InitScreen(640, 480, Stack.Get());
    FillBuffer(Closed, Stack.Get(), 0, std::vector<FLineRuns>(480));
    struct FCase
    {
        const char* Name;
        FBox Box;
        const FSpanBuffer* Span;
        bool Visible;
        FBoxCounts Counts;
    };
    const FCase Cases[] = {
        {"eye inside, spans closed", Box(-Half, Half), &Closed, true, {1, 0, 0, 0}},
        {"behind the eye", Box(Behind - Half, Behind + Half), &Open, false, {0, 1, 0, 0}},
        {"beyond the left side", Box(Left - Half, Left + Half), &Open, false, {0, 0, 1, 0}},
        {"ahead, spans open", Box(Ahead - Half, Ahead + Half), &Open, true, {0, 0, 0, 0}},
        {"ahead, no spans", Box(Ahead - Half, Ahead + Half), nullptr, true, {0, 0, 0, 0}},
        {"ahead, spans closed", Box(Ahead - Half, Ahead + Half), &Closed, false, {0, 0, 0, 1}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        ResetRenderStats();
        FScreenBox Out{};
        EXPECT_EQ(IsBoxVisible(Frame, 0, Case.Box, Case.Span, Out), Case.Visible);
        EXPECT_EQ(Counts(), Case.Counts);
        EXPECT_EQ(GRenderStats.BoxChecks, 1);
        if (!Case.Span)
            continue;
        // A bitmap of the same spans is asked at the same step and counted alike.
        std::vector<uint64_t> Words(FSpanCoverage::WordsFor(640, 480));
        FSpanCoverage Bits;
        Bits.Bind(Words.data(), 640, 480);
        Bits.Reset(*Case.Span);
        ResetRenderStats();
        EXPECT_EQ(IsBoxVisible(Frame, 0, Case.Box, Bits, Out), Case.Visible) << "through the bitmap";
        EXPECT_EQ(Counts(), Case.Counts) << "through the bitmap";
    }
}

TEST(IsBoxVisible, AnEyeInsideSeesTheWholeScreen)
{
    const FSceneFrame Frame = MakeFrame(640, 480, FVector(5, 5, 5));
    FScreenBox Out{-1, -1, -1, -1, -1};
    ASSERT_TRUE(IsBoxVisible(Frame, 0, Box(FVector(0, 0, 0), FVector(10, 10, 10)), nullptr, Out));
    EXPECT_EQ(Out.MinX, 0.0f);
    EXPECT_EQ(Out.MinY, 0.0f);
    EXPECT_EQ(Out.MaxX, 640.0f);
    EXPECT_EQ(Out.MaxY, 480.0f);
    EXPECT_EQ(Out.MinZ, 0.0f);
}

// The eye at the origin looks along +X: view X is world Y, view Y world -Z, depth world X;
// the projection distance is 320.
TEST(IsBoxVisible, GivesTheScreenRectangleOfItsCorners)
{
    const FSceneFrame Frame = MakeFrame(640, 480);
    struct FCase
    {
        const char* Name;
        FBox Box;
        FScreenBox Rect;
    };
    const FCase Cases[] = {
        {"ahead", Box(FVector(100, -10, -20), FVector(200, 30, 10)), {288, 208, 416, 304, 100}},
        {"across the right edge", Box(FVector(100, 50, -10), FVector(200, 500, 10)), {400, 208, 640, 272, 100}},
        // Corners at depth 0 project to infinities: held to the frame before rounding, they
        // leave the other corners' bounds as they are (a converted infinity would have moved
        // the left edge to 0). The sides such corners lie beyond open to the frame's edges.
        {"from the eye's plane", Box(FVector(0, 10, -5), FVector(100, 50, 5)), {352, 0, 640, 480, 0}},
        // A corner on the centre column at depth 0 projects to 0/0, which opens its side.
        {"from the eye's plane on the centre column", Box(FVector(0, 0, 1), FVector(100, 50, 5)), {0, 0, 640, 236, 0}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FScreenBox Out{};
        ASSERT_TRUE(IsBoxVisible(Frame, 0, Case.Box, nullptr, Out));
        EXPECT_FLOAT_EQ(Out.MinX, Case.Rect.MinX);
        EXPECT_FLOAT_EQ(Out.MinY, Case.Rect.MinY);
        EXPECT_FLOAT_EQ(Out.MaxX, Case.Rect.MaxX);
        EXPECT_FLOAT_EQ(Out.MaxY, Case.Rect.MaxY);
        EXPECT_FLOAT_EQ(Out.MinZ, Case.Rect.MinZ);
    }
}

TEST(IsBoxVisible, OrthographicBoxesGoThroughTheProjection)
{
    struct FCase
    {
        int32_t RendMap;
        FBox Box;
        bool Visible;
        FScreenBox Rect;
    };
    const FCase Cases[] = {
        {REN_OrthXY, Box(FVector(-10, -20, 0), FVector(10, 20, 5)), true, {310, 220, 330, 260, -7}},
        {REN_OrthXZ, Box(FVector(-10, 0, -20), FVector(10, 5, 20)), true, {310, 220, 330, 260, -7}},
        {REN_OrthYZ, Box(FVector(0, 400, -20), FVector(5, 500, 20)), false, {720, 220, 820, 260, -7}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "map " << Case.RendMap);
        const FSceneFrame Frame = MakeFrame(640, 480, FVector(), FRotator(), Case.RendMap, 9600.0f);
        FTestStack Stack;
        FSpanBuffer Closed;
        FillBuffer(Closed, Stack.Get(), 0, std::vector<FLineRuns>(480));
        FScreenBox Out{0, 0, 0, 0, -7};
        ResetRenderStats();
        EXPECT_EQ(IsBoxVisible(Frame, Case.RendMap, Case.Box, &Closed, Out), Case.Visible);
        EXPECT_FLOAT_EQ(Out.MinX, Case.Rect.MinX);
        EXPECT_FLOAT_EQ(Out.MinY, Case.Rect.MinY);
        EXPECT_FLOAT_EQ(Out.MaxX, Case.Rect.MaxX);
        EXPECT_FLOAT_EQ(Out.MaxY, Case.Rect.MaxY);
        EXPECT_EQ(Out.MinZ, -7.0f); // not written
        EXPECT_EQ(GRenderStats.BoxSpanOcc, 0);
    }
}
