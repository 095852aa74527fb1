// The bitmap of a span buffer's open pixels against the runs it mirrors: random occlusions and
// merges done both ways must leave the same runs once synced (the same count at once) and give
// the same answers, and every rectangle (empty, inverted, off the screen) must get the runs'
// own answer.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../RenderTestSupport.h"
#include "Span/VoSpanCoverage.h"

namespace
{
FLineRuns RunsOfLine(const FSpanBuffer& Buffer, int32_t y)
{
    FLineRuns Runs;
    if (y >= Buffer.FirstLine && y < Buffer.EndLine)
        for (const FSpan* Span = Buffer.LineHeads[y - Buffer.FirstLine]; Span; Span = Span->Next)
            Runs.emplace_back(Span->Left, Span->Right);
    return Runs;
}

void ExpectSameRuns(const FSpanBuffer& Expected, const FSpanBuffer& Actual, const char* What)
{
    EXPECT_EQ(Actual.FirstLine, Expected.FirstLine) << What;
    EXPECT_EQ(Actual.EndLine, Expected.EndLine) << What;
    EXPECT_EQ(Actual.SpanCount, Expected.SpanCount) << What;
    for (int32_t y = Expected.FirstLine; y < Expected.EndLine; y++)
        EXPECT_EQ(RunsOfLine(Actual, y), RunsOfLine(Expected, y)) << What << ", line " << y;
}

// A raster over Start..End whose lines reach past both edges, are sometimes empty or inverted.
std::vector<FRasterLine> RandomRaster(std::mt19937& Random, int32_t Width, int32_t MaxLength, int32_t Start,
                                      int32_t End)
{
    std::uniform_int_distribution<int32_t> Column(-8, Width + 8);
    std::uniform_int_distribution<int32_t> Length(-3, MaxLength);
    std::vector<FRasterLine> Raster;
    for (int32_t y = Start; y < End; y++)
    {
        const int32_t X1 = Column(Random);
        Raster.push_back({static_cast<int16_t>(X1), static_cast<int16_t>(X1 + Length(Random))});
    }
    return Raster;
}

// Rectangles of every shape the traversal can ask about, each against the runs' answer.
void ExpectSameRectAnswers(std::mt19937& Random, const FSpanBuffer& Runs, const FSpanCoverage& Bits, int32_t Width,
                           int32_t Height)
{
    std::uniform_int_distribution<int32_t> Column(-4, Width + 4);
    std::uniform_int_distribution<int32_t> Extent(-3, Width / 2);
    std::uniform_int_distribution<int32_t> Row(-3, Height + 3);
    for (int32_t i = 0; i < 40; i++)
    {
        const int32_t X1 = Column(Random);
        const int32_t X2 = X1 + (i % 4 == 0 ? std::uniform_int_distribution<int32_t>(-2, 1)(Random) : Extent(Random));
        const int32_t Y1 = Row(Random);
        // One line in three: a word left open in the summary after its pixels closed shows on
        // one line, where no other line's open pixel hides it.
        const int32_t Y2 = Y1 + (i % 3 == 1 ? 1 : std::uniform_int_distribution<int32_t>(-1, Height / 2)(Random));
        ASSERT_EQ(Bits.RectVisible(X1, Y1, X2, Y2), Runs.RectVisible(X1, Y1, X2, Y2))
            << "rectangle " << X1 << "," << Y1 << " to " << X2 << "," << Y2;
    }
}

struct FScreenShape
{
    int32_t Width;
    int32_t Height;
    int32_t MaxLength; // of a raster line
    int32_t Rounds;
};
}

// Twin buffers, one changed through the plain operations and one through the bitmap: after each
// step their counts and answers agree, and their runs wherever synced. The screens have one
// word a line, a ragged last word, whole words closed at once, and a summary of two words.
TEST(SpanCoverage, RandomOccludesAndMergesKeepTheRunsAndTheirAnswers)
{
    const FScreenShape Shapes[] = {{64, 6, 21, 20}, {150, 9, 50, 40}, {256, 4, 256, 40}, {4500, 5, 1500, 6}};
    std::mt19937 Random(1911);
    for (const FScreenShape& Shape : Shapes)
    {
        for (int32_t Round = 0; Round < Shape.Rounds; Round++)
        {
            FTestStack Stack;
            std::vector<uint64_t> Words(FSpanCoverage::WordsFor(Shape.Width, Shape.Height));
            FSpanBuffer Plain, Covered, PlainUnion, CoveredUnion;
            Plain.InitScreen(Shape.Width, Shape.Height, Stack.Get());
            Covered.InitScreen(Shape.Width, Shape.Height, Stack.Get());
            PlainUnion.Init(0, 0, Stack.Get());
            CoveredUnion.Init(0, 0, Stack.Get());
            FSpanCoverage Bits, UnionBits;
            Bits.Bind(Words.data(), Shape.Width, Shape.Height);
            Bits.Reset(Covered);
            std::vector<uint64_t> UnionWords(Words.size());
            UnionBits.Bind(UnionWords.data(), Shape.Width, Shape.Height);
            for (int32_t Step = 0; Step < 20; Step++)
            {
                const int32_t Start = std::uniform_int_distribution<int32_t>(0, Shape.Height - 1)(Random);
                const int32_t End = std::uniform_int_distribution<int32_t>(Start, Shape.Height)(Random);
                const std::vector<FRasterLine> Raster = RandomRaster(Random, Shape.Width, Shape.MaxLength, Start, End);
                FSpanBuffer PlainResult, CoveredResult;
                PlainResult.Init(Start, End, Stack.Get());
                CoveredResult.Init(Start, End, Stack.Get());
                const bool PlainMade = PlainResult.Occlude(Plain, Start, End, Raster.data());
                ASSERT_EQ(Bits.Occlude(CoveredResult, Covered, Start, End, Raster.data()), PlainMade);
                ExpectSameRuns(PlainResult, CoveredResult, "result");
                ASSERT_EQ(Covered.SpanCount, Plain.SpanCount) << "the count is exact before any sync";

                // Some lines synced, and on some steps none: later occlusions and merges then
                // meet lines whose runs are out of date.
                const int32_t SyncLo = std::uniform_int_distribution<int32_t>(0, Shape.Height)(Random);
                const int32_t SyncHi = std::uniform_int_distribution<int32_t>(SyncLo, Shape.Height)(Random);
                Bits.Sync(Covered, SyncLo, SyncHi);
                for (int32_t y = SyncLo; y < SyncHi; y++)
                    EXPECT_EQ(RunsOfLine(Covered, y), RunsOfLine(Plain, y)) << "synced line " << y;
                if (Step % 5 == 4)
                {
                    Plain.Merge(PlainResult);
                    Bits.Merge(Covered, CoveredResult);
                    ExpectSameRuns(Plain, Covered, "reopened buffer");
                }
                if (Step % 3 == 2)
                {
                    Bits.Sync(Covered, -2, Shape.Height + 2);
                    ExpectSameRuns(Plain, Covered, "occluded buffer");
                }

                PlainUnion.Merge(PlainResult);
                UnionBits.Merge(CoveredUnion, CoveredResult);
                ExpectSameRuns(PlainUnion, CoveredUnion, "union");

                ExpectSameRectAnswers(Random, Plain, Bits, Shape.Width, Shape.Height);
                ExpectSameRectAnswers(Random, PlainUnion, UnionBits, Shape.Width, Shape.Height);
                if (HasFailure())
                    return;
            }
        }
    }
}

// A raster whose lines lie outside the buffer or beyond its screen changes nothing and opens no
// pixel, as with the runs alone; a result that does not cover the raster is refused by both.
TEST(SpanCoverage, OccludeOutsideTheBufferMatchesThePlainOperation)
{
    struct FCase
    {
        const char* Name;
        int32_t ResultFirst, ResultEnd, RasterStart, RasterEnd;
        int16_t X1, X2;
    };
    const FCase Cases[] = {
        {"lines below the screen", 8, 12, 8, 12, 0, 20},
        {"columns right of the screen", 0, 4, 0, 4, 40, 60},
        {"columns left of the screen", 0, 4, 0, 4, -30, -1},
        {"result shorter than the raster", 1, 2, 0, 4, 0, 20},
        {"empty raster", 2, 2, 2, 2, 0, 20},
    };
    for (const FCase& Case : Cases)
    {
        FTestStack Stack;
        std::vector<uint64_t> Words(FSpanCoverage::WordsFor(32, 8));
        FSpanBuffer Plain, Covered;
        Plain.InitScreen(32, 8, Stack.Get());
        Covered.InitScreen(32, 8, Stack.Get());
        FSpanCoverage Bits;
        Bits.Bind(Words.data(), 32, 8);
        Bits.Reset(Covered);
        const std::vector<FRasterLine> Raster(std::max(Case.RasterEnd - Case.RasterStart, 0), {Case.X1, Case.X2});
        FSpanBuffer PlainResult, CoveredResult;
        PlainResult.Init(Case.ResultFirst, Case.ResultEnd, Stack.Get());
        CoveredResult.Init(Case.ResultFirst, Case.ResultEnd, Stack.Get());
        const bool PlainMade = PlainResult.Occlude(Plain, Case.RasterStart, Case.RasterEnd, Raster.data());
        EXPECT_EQ(Bits.Occlude(CoveredResult, Covered, Case.RasterStart, Case.RasterEnd, Raster.data()), PlainMade)
            << Case.Name;
        Bits.Sync(Covered, 0, 8);
        ExpectSameRuns(Plain, Covered, Case.Name);
        EXPECT_TRUE(Bits.RectVisible(0, 0, 32, 8)) << Case.Name;
    }
}

// Close against Occlude on twin bitmaps: the same answers, the same pixels and counts left in the
// buffers (their runs equal once synced), and as many runs counted as Occlude makes. Results are
// merged back now and then so that later rasters meet ragged open pixels again. The frame-wide
// screen's stretches hold many words between their ends: wholly open, wholly closed or mixed.
TEST(SpanCoverage, CloseTakesThePixelsAndCountsTheRunsOccludeWould)
{
    const FScreenShape Shapes[] = {{64, 6, 21, 20},    {150, 9, 50, 40},  {256, 4, 256, 40},
                                   {1920, 8, 700, 40}, {4500, 5, 1500, 6}};
    std::mt19937 Random(7607);
    for (const FScreenShape& Shape : Shapes)
    {
        for (int32_t Round = 0; Round < Shape.Rounds; Round++)
        {
            FTestStack Stack;
            std::vector<uint64_t> OccludedWords(FSpanCoverage::WordsFor(Shape.Width, Shape.Height));
            std::vector<uint64_t> ClosedWords(OccludedWords.size());
            FSpanBuffer Occluded, Closed;
            Occluded.InitScreen(Shape.Width, Shape.Height, Stack.Get());
            Closed.InitScreen(Shape.Width, Shape.Height, Stack.Get());
            FSpanCoverage OccludedBits, ClosedBits;
            OccludedBits.Bind(OccludedWords.data(), Shape.Width, Shape.Height);
            OccludedBits.Reset(Occluded);
            ClosedBits.Bind(ClosedWords.data(), Shape.Width, Shape.Height);
            ClosedBits.Reset(Closed);
            for (int32_t Step = 0; Step < 20; Step++)
            {
                const int32_t Start = std::uniform_int_distribution<int32_t>(0, Shape.Height - 1)(Random);
                const int32_t End = std::uniform_int_distribution<int32_t>(Start, Shape.Height)(Random);
                const std::vector<FRasterLine> Raster = RandomRaster(Random, Shape.Width, Shape.MaxLength, Start, End);
                FSpanBuffer Result;
                Result.Init(Start, End, Stack.Get());
                int32_t Runs = -1;
                const bool Made = OccludedBits.Occlude(Result, Occluded, Start, End, Raster.data());
                ASSERT_EQ(ClosedBits.Close(Closed, Start, End, Raster.data(), Runs), Made) << "step " << Step;
                ASSERT_EQ(Runs, Result.SpanCount) << "step " << Step;
                ASSERT_EQ(Closed.SpanCount, Occluded.SpanCount) << "step " << Step;
                if (Step % 4 == 3)
                {
                    OccludedBits.Merge(Occluded, Result);
                    ClosedBits.Merge(Closed, Result);
                }
                OccludedBits.Sync(Occluded, 0, Shape.Height);
                ClosedBits.Sync(Closed, 0, Shape.Height);
                ExpectSameRuns(Occluded, Closed, "closed buffer");
                ExpectSameRectAnswers(Random, Occluded, ClosedBits, Shape.Width, Shape.Height);
                if (HasFailure())
                    return;
            }
        }
    }
}

// Stretches whose words between the ends are wholly open, wholly closed (right up to open end
// bits on both sides) or mixed, on a line of one summary word: Close takes what Occlude takes
// after the same holes were made by Occlude on both.
TEST(SpanCoverage, CloseOverWholeWordsMatchesOcclude)
{
    struct FCase
    {
        const char* Name;
        std::vector<FRasterLine> Holes; // occluded first, one line each on both
        FRasterLine Stretch;
    };
    const FCase Cases[] = {
        {"open words between", {}, {10, 250}},
        {"closed words between, open bits at their edges", {{64, 192}}, {10, 250}},
        {"closed words between, closed at the edges too", {{60, 200}}, {10, 250}},
        {"mixed words between", {{100, 130}}, {10, 250}},
        {"open words between, a run leaving each end", {{0, 5}, {300, 310}}, {64, 256}},
        {"one word", {{80, 90}}, {70, 100}},
        {"nothing open", {{0, 1920}}, {10, 250}},
    };
    for (const FCase& Case : Cases)
    {
        FTestStack Stack;
        std::vector<uint64_t> OccludedWords(FSpanCoverage::WordsFor(1920, 1)), ClosedWords(OccludedWords.size());
        FSpanBuffer Occluded, Closed;
        Occluded.InitScreen(1920, 1, Stack.Get());
        Closed.InitScreen(1920, 1, Stack.Get());
        FSpanCoverage OccludedBits, ClosedBits;
        OccludedBits.Bind(OccludedWords.data(), 1920, 1);
        OccludedBits.Reset(Occluded);
        ClosedBits.Bind(ClosedWords.data(), 1920, 1);
        ClosedBits.Reset(Closed);
        for (const FRasterLine& Hole : Case.Holes)
        {
            FSpanBuffer Result;
            Result.Init(0, 1, Stack.Get());
            OccludedBits.Occlude(Result, Occluded, 0, 1, &Hole);
            ClosedBits.Occlude(Result, Closed, 0, 1, &Hole);
        }
        FSpanBuffer Result;
        Result.Init(0, 1, Stack.Get());
        int32_t Runs = -1;
        const bool Made = OccludedBits.Occlude(Result, Occluded, 0, 1, &Case.Stretch);
        EXPECT_EQ(ClosedBits.Close(Closed, 0, 1, &Case.Stretch, Runs), Made) << Case.Name;
        EXPECT_EQ(Runs, Result.SpanCount) << Case.Name;
        EXPECT_EQ(Closed.SpanCount, Occluded.SpanCount) << Case.Name;
        OccludedBits.Sync(Occluded, 0, 1);
        ClosedBits.Sync(Closed, 0, 1);
        ExpectSameRuns(Occluded, Closed, Case.Name);
        for (int32_t x = 0; x < 1920; x += 32)
            EXPECT_EQ(ClosedBits.RectVisible(x, 0, x + 32, 1), OccludedBits.RectVisible(x, 0, x + 32, 1)) << Case.Name;
    }
}
