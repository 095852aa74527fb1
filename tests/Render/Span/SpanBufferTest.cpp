// Span buffers: the rectangle test, occluding and intersecting a raster, merging, and random
// operation sequences checked pixel by pixel against a plain set of open pixels.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "../RenderTestSupport.h"
#include "VoOutputDevice.h"

namespace
{
// Collects what is logged while it lives, in place of the log.
class FLogCapture : public FOutputDevice
{
public:
    // Previous is initialised before the body replaces GLog, so it holds the device that was
    // active until now.
    FLogCapture() : Previous(GLog) { GLog = this; }
    // Puts back whatever was active before, so captures must end in the reverse order of their
    // start.
    ~FLogCapture() { GLog = Previous; }
    FLogCapture(const FLogCapture&) = delete;
    FLogCapture& operator=(const FLogCapture&) = delete;

    void Serialize(const char* V, FName Event) override
    {
        // Stores the text as a string of its own, since the caller's buffer may be reused after
        // the call.
        Lines.emplace_back(V);
        Events.push_back(Event);
    }

    std::vector<std::string> Lines;
    // Grows in step with Lines: the event at an index belongs to the line at the same index.
    std::vector<FName> Events;

private:
    FOutputDevice* Previous;
};

// Narrows the runs to the 16-bit ends of a raster line. A pair whose left end lies beyond its
// right end is passed on unchanged, which is how a test describes an empty raster line.
std::vector<FRasterLine> RasterOf(const std::vector<FRun>& Lines)
{
    std::vector<FRasterLine> Raster;
    for (const FRun& Line : Lines)
        Raster.push_back({static_cast<int16_t>(Line.first), static_cast<int16_t>(Line.second)});
    return Raster;
}
}

TEST(SpanBuffer, RectVisibleOnAScreenBufferTakesX2AndY2AsExclusive)
{
    FTestStack Stack;
    FSpanBuffer Screen;
    Screen.InitScreen(640, 480, Stack.Get());
    struct FCase
    {
        int32_t X1, Y1, X2, Y2;
        bool Visible;
    };
    const FCase Cases[] = {
        {639, 479, 640, 480, true}, {640, 0, 700, 480, false}, {0, 480, 640, 500, false},
        {-10, -10, 0, 480, false},  {-10, -10, 1, 1, true},    {100, 300, 200, 300, false},
        {0, 0, 640, 480, true},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(Screen.RectVisible(Case.X1, Case.Y1, Case.X2, Case.Y2), Case.Visible)
            << Case.X1 << "," << Case.Y1 << " " << Case.X2 << "," << Case.Y2;
}

TEST(SpanBuffer, OccludeClosesThePixelsOfTheRasterInTheOtherBuffer)
{
    struct FCase
    {
        const char* Name;
        FLineRuns Open;
        FRun Raster;
        // What the raster found open and took, which ends up in the buffer Occlude is called on.
        FLineRuns Produced;
        // What stays open in the other buffer afterwards; together with Produced it makes up Open
        // again.
        FLineRuns Left;
        // The change in the other buffer's run count: cutting inside a run splits it and adds one,
        // covering a run removes it, and trimming an end keeps the number.
        int32_t CountChange;
    };
    // In the first case 100 to 200 is cut out of 0 to 640, leaving two runs where there was one.
    // In "across a left end" the raster trims the end of the first run and the start of the
    // second, so both survive and the count stays.
    const FCase Cases[] = {
        {"inside one run", {{0, 640}}, {100, 200}, {{100, 200}}, {{0, 100}, {200, 640}}, 1},
        {"over two runs", {{0, 100}, {300, 400}}, {0, 640}, {{0, 100}, {300, 400}}, {}, -2},
        {"across a left end", {{0, 100}, {300, 400}}, {50, 350}, {{50, 100}, {300, 350}}, {{0, 50}, {350, 400}}, 0},
        {"in a gap", {{0, 100}, {300, 400}}, {150, 250}, {}, {{0, 100}, {300, 400}}, 0},
        {"empty raster line", {{0, 640}}, {200, 100}, {}, {{0, 640}}, 0},
        {"up to a run's end", {{0, 100}}, {50, 100}, {{50, 100}}, {{0, 50}}, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FTestStack Stack;
        FSpanBuffer Other;
        FillBuffer(Other, Stack.Get(), 10, {Case.Open});
        const int32_t CountBefore = Other.SpanCount;
        FSpanBuffer Result;
        Result.Init(10, 11, Stack.Get());
        const std::vector<FRasterLine> Raster = RasterOf({Case.Raster});
        // The return value tells whether any pixel was taken, so a raster in a gap or an empty one
        // gives false.
        EXPECT_EQ(Result.Occlude(Other, 10, 11, Raster.data()), !Case.Produced.empty());
        EXPECT_EQ(RunsOf(Result), std::vector<FLineRuns>{Case.Produced});
        EXPECT_EQ(Result.SpanCount, static_cast<int32_t>(Case.Produced.size()));
        EXPECT_EQ(RunsOf(Other), std::vector<FLineRuns>{Case.Left});
        EXPECT_EQ(Other.SpanCount, CountBefore + Case.CountChange);
    }
}

TEST(SpanBuffer, OccludeRefusesABufferThatDoesNotCoverTheRaster)
{
    FTestStack Stack;
    FSpanBuffer Screen;
    Screen.InitScreen(64, 8, Stack.Get());
    FSpanBuffer Result;
    Result.Init(2, 4, Stack.Get());
    const std::vector<FRasterLine> Raster = RasterOf({{0, 64}, {0, 64}, {0, 64}, {0, 64}});
    // Installed after the setup, so that the single line expected below comes from the refused
    // call.
    FLogCapture Log;
    EXPECT_FALSE(Result.Occlude(Screen, 1, 5, Raster.data()));
    ASSERT_EQ(Log.Lines.size(), 1u);
    // The buffer's own range comes first, then the range asked for.
    EXPECT_EQ(Log.Lines[0], "Illegal span range <2,4> <1,5>");
    EXPECT_EQ(Log.Events[0], FName(NAME_Warning));
    // The refusal has to come before any line is changed: the screen still has its one full run on
    // each of 8 lines.
    EXPECT_EQ(Screen.SpanCount, 8);
    EXPECT_EQ(RunsOf(Screen), std::vector<FLineRuns>(8, FLineRuns{{0, 64}}));
}

TEST(SpanBuffer, IntersectOutsideTheOtherBuffersLinesIsEmpty)
{
    FTestStack Stack;
    FSpanBuffer Other;
    FillBuffer(Other, Stack.Get(), 10, {{{0, 50}}, {{0, 50}}});
    FSpanBuffer Result;
    Result.Init(20, 23, Stack.Get());
    // Heads left over from earlier use of the memory must not survive.
    std::fill(Result.LineHeads, Result.LineHeads + 3, Other.LineHeads[0]);
    const std::vector<FRasterLine> Raster = RasterOf({{0, 50}, {0, 50}, {0, 50}});
    EXPECT_FALSE(Result.Intersect(Other, 20, 23, Raster.data()));
    // Comparing all three lines shows that the planted heads were cleared, and not merely that the
    // count is 0.
    EXPECT_EQ(RunsOf(Result), std::vector<FLineRuns>(3));
    EXPECT_EQ(Result.SpanCount, 0);
    // Intersect only reads the other buffer, unlike Occlude, which closes pixels in it.
    EXPECT_EQ(RunsOf(Other), (std::vector<FLineRuns>{{{0, 50}}, {{0, 50}}}));
}

TEST(SpanBuffer, MergeJoinsTouchingAndOverlappingRuns)
{
    struct FCase
    {
        const char* Name;
        FLineRuns Into;
        FLineRuns Other;
        FLineRuns Merged;
    };
    // "Bridging" runs 15 to 55 through three runs and leaves one from 10 to 60, so the count falls
    // from 3 to 1. In "chain of others" the runs 0 to 12 and 12 to 25 take in 10 to 20, then 25 to
    // 26 touches and extends the result to 26; 30 to 31 stays apart because pixels 26 to 29 lie
    // between.
    const FCase Cases[] = {
        {"touching", {{10, 20}}, {{20, 30}, {40, 50}}, {{10, 30}, {40, 50}}},
        {"in front", {{40, 50}}, {{10, 20}}, {{10, 20}, {40, 50}}},
        {"bridging", {{10, 20}, {30, 40}, {50, 60}}, {{15, 55}}, {{10, 60}}},
        {"chain of others", {{10, 20}}, {{0, 12}, {12, 25}, {25, 26}, {30, 31}}, {{0, 26}, {30, 31}}},
        {"into nothing", {}, {{5, 6}, {8, 9}}, {{5, 6}, {8, 9}}},
        {"nothing in", {{5, 6}}, {}, {{5, 6}}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FTestStack Stack;
        FSpanBuffer Into, Other;
        FillBuffer(Into, Stack.Get(), 0, {Case.Into});
        FillBuffer(Other, Stack.Get(), 0, {Case.Other});
        Into.Merge(Other);
        EXPECT_EQ(RunsOf(Into), std::vector<FLineRuns>{Case.Merged});
        // Runs that were joined must leave the count as well, or it would drift from the lists.
        EXPECT_EQ(Into.SpanCount, static_cast<int32_t>(Case.Merged.size()));
    }
}

TEST(SpanBuffer, MergeIntoAnEmptyBufferGrowsItFromLineZero)
{
    FTestStack Stack;
    FSpanBuffer Empty;
    // A range of 0 to 0 has no lines, so the merge has to make room for line heads before it can
    // store a run.
    Empty.Init(0, 0, Stack.Get());
    FSpanBuffer Other;
    FillBuffer(Other, Stack.Get(), 100, std::vector<FLineRuns>(100, FLineRuns{{3, 7}}));
    Empty.Merge(Other);
    EXPECT_EQ(Empty.FirstLine, 0);
    EXPECT_EQ(Empty.EndLine, 200);
    std::vector<FLineRuns> Expected(100);
    Expected.resize(200, FLineRuns{{3, 7}});
    EXPECT_EQ(RunsOf(Empty), Expected);
    EXPECT_EQ(Empty.SpanCount, 100);
}

TEST(SpanBuffer, PopReleasesWhatWasTakenAfterInit)
{
    FTestStack Stack;
    FSpanBuffer Buffer;
    Buffer.Init(0, 4, Stack.Get());
    // Taken after Init, since the line heads that Init pushed are to survive the Pop.
    const int32_t BytesAfterInit = Stack->GetByteCount();
    FSpanBuffer Other;
    Other.InitScreen(5000, 4, Stack.Get());
    // 2000 pushes of 64 bytes make 128000 bytes, far beyond the 4096 the stack was set up with, so
    // the release has to cross chunk borders.
    for (int32_t i = 0; i < 2000; i++)
        Stack->PushBytes(64, 8); // into further chunks
    // Rolls the shared stack back as a whole, which releases the memory of Other too; Other must
    // not be used after this.
    Buffer.Pop();
    EXPECT_EQ(Stack->GetByteCount(), BytesAfterInit);
}

// A buffer of a tall frame holds more runs than 16 bits count: the count must not wrap to a
// value that reads as "every pixel closed".
TEST(SpanBuffer, SpanCountHoldsMoreThanSixteenBitsOfRuns)
{
    FTestStack Stack;
    FSpanBuffer Screen;
    Screen.InitScreen(1000, 2160, Stack.Get());
    std::vector<FRasterLine> Raster(2160);
    for (int32_t Pass = 0; Pass < 16; Pass++)
    {
        // Each pass cuts a hole ten pixels wide, 50 further right than the last: 10 to 20 first,
        // 760 to 770 in pass 15. The holes never meet, so each one splits the line's last run and
        // adds one.
        std::fill(Raster.begin(), Raster.end(), FRasterLine{static_cast<int16_t>(10 + 50 * Pass),
                                                            static_cast<int16_t>(20 + 50 * Pass)});
        FSpanBuffer Closed;
        Closed.Init(0, 2160, Stack.Get());
        ASSERT_TRUE(Closed.Occlude(Screen, 0, 2160, Raster.data()));
    }
    // One run and 16 splits make 17 on a line, and 17 * 2160 = 36720 is above 32767, the largest
    // signed 16-bit value.
    EXPECT_EQ(Screen.SpanCount, 17 * 2160);
    EXPECT_GT(Screen.SpanCount, 0);
}

namespace
{
// The frame is kept small so that random runs often meet, overlap and close whole lines.
constexpr int32_t WIDTH = 48;
constexpr int32_t HEIGHT = 12;
using FPixels = std::set<std::pair<int32_t, int32_t>>; // (y, x)

FPixels PixelsOf(const FSpanBuffer& Buffer)
{
    // A set forgets how the pixels are divided into runs, so buffers with different runs but the
    // same coverage compare equal; ExpectWellFormed checks the runs themselves.
    FPixels Pixels;
    for (int32_t y = Buffer.FirstLine; y < Buffer.EndLine; y++)
        for (const FSpan* Span = Buffer.LineHeads[y - Buffer.FirstLine]; Span; Span = Span->Next)
            for (int32_t x = Span->Left; x < Span->Right; x++)
                Pixels.insert({y, x});
    return Pixels;
}

// Runs sorted and apart (touching allowed only when Touching), SpanCount the number of runs.
void ExpectWellFormed(const FSpanBuffer& Buffer, bool Touching)
{
    int32_t Runs = 0;
    for (int32_t y = Buffer.FirstLine; y < Buffer.EndLine; y++)
        for (const FSpan* Span = Buffer.LineHeads[y - Buffer.FirstLine]; Span; Span = Span->Next)
        {
            Runs++;
            EXPECT_LT(Span->Left, Span->Right);
            if (Span->Next)
            {
                // With Touching, one run may end where the next begins, as in 5 to 8 and 8 to 9.
                // Without it at least one closed pixel must separate them, since touching runs
                // should have been joined.
                EXPECT_TRUE(Touching ? Span->Right <= Span->Next->Left : Span->Right < Span->Next->Left)
                    << "line " << y;
            }
        }
    EXPECT_EQ(Buffer.SpanCount, Runs);
}
}

TEST(SpanBuffer, RandomOperationsAgreeWithAPixelSet)
{
    // A fixed seed makes the engine give the same numbers in each run, so a failure can be
    // repeated.
    std::mt19937 Random(73);
    // Columns reach 4 beyond both sides of the frame, so that clipping is exercised as well.
    std::uniform_int_distribution<int32_t> Column(-4, WIDTH + 4);
    for (int32_t Round = 0; Round < 60; Round++)
    {
        FTestStack Stack;
        FSpanBuffer Screen;
        Screen.InitScreen(WIDTH, HEIGHT, Stack.Get());
        // The set model starts from the screen buffer itself and is from then on updated
        // separately.
        FPixels Open = PixelsOf(Screen);
        FSpanBuffer Union;
        Union.Init(0, 0, Stack.Get());
        FPixels Merged;
        for (int32_t Step = 0; Step < 25; Step++)
        {
            const int32_t Start = std::uniform_int_distribution<int32_t>(0, HEIGHT - 1)(Random);
            // End may equal Start, which gives an operation without lines; its result must be
            // empty and its return value false.
            const int32_t End = std::uniform_int_distribution<int32_t>(Start, HEIGHT)(Random);
            std::vector<FRasterLine> Raster;
            FPixels Wanted;
            for (int32_t y = Start; y < End; y++)
            {
                // Braces evaluate their members from left to right, so X1 takes the first random
                // number. Nothing orders the two, and X1 at or beyond X2 makes an empty raster
                // line.
                const FRasterLine Line{static_cast<int16_t>(Column(Random)), static_cast<int16_t>(Column(Random))};
                Raster.push_back(Line);
                // The expected result is the part of the raster that is still open, for both
                // operations.
                for (int32_t x = Line.X1; x < Line.X2; x++)
                    if (Open.count({y, x}))
                        Wanted.insert({y, x});
            }
            FSpanBuffer Result;
            Result.Init(Start, End, Stack.Get());
            // Steps 0, 3, 6 and so on intersect and the others occlude, so that both run against
            // the same partly closed screen.
            const bool Occluding = Step % 3 != 0;
            const bool Made = Occluding ? Result.Occlude(Screen, Start, End, Raster.data())
                                        : Result.Intersect(Screen, Start, End, Raster.data());
            EXPECT_EQ(Made, !Wanted.empty());
            EXPECT_EQ(PixelsOf(Result), Wanted);
            ExpectWellFormed(Result, true);
            // Occluding closes the pixels it produced, while after an Intersect the comparison
            // below demands an unchanged screen.
            if (Occluding)
                for (const auto& Pixel : Wanted)
                    Open.erase(Pixel);
            EXPECT_EQ(PixelsOf(Screen), Open);
            ExpectWellFormed(Screen, false);

            // The union also receives pixels found by Intersect, which a later step can produce
            // again, so it has to cope with runs it already holds.
            Union.Merge(Result);
            Merged.insert(Wanted.begin(), Wanted.end());
            EXPECT_EQ(PixelsOf(Union), Merged);
            ExpectWellFormed(Union, false);

            const int32_t X1 = Column(Random);
            // The width is at least 1, but Y2 is drawn independently and may lie at or above Y1;
            // such a rectangle holds no line and must be reported as not visible.
            const int32_t X2 = X1 + std::uniform_int_distribution<int32_t>(1, 12)(Random);
            const int32_t Y1 = std::uniform_int_distribution<int32_t>(-2, HEIGHT)(Random);
            const int32_t Y2 = std::uniform_int_distribution<int32_t>(-2, HEIGHT + 2)(Random);
            bool AnyOpen = false;
            for (const auto& [y, x] : Open)
                AnyOpen |= y >= Y1 && y < Y2 && x >= X1 && x < X2;
            EXPECT_EQ(Screen.RectVisible(X1, Y1, X2, Y2), AnyOpen);
            // Stops at the first failing step, because from there on the buffers and the sets
            // differ and each later step would only repeat the failure.
            if (HasFailure())
                return;
        }
    }
}
