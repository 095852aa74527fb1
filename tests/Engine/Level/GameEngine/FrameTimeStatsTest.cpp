/*
 * Drives a frame-time record with hand-made frame times and checks its published rates, its hitch
 * count, its per-map summary and the exact log lines. Time comes from a fixed clock: a helper
 * moves the clock on and then reports the frame, so each measured interval is the length the test
 * asked for. The first frame after a map begins only notes the time, so the tests that count a
 * map's frames put that one behind them first. Log lines are caught in memory and compared as
 * text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "CoreGlobals.h"
#include "CountingMalloc.h"
#include "VoFrameTimeStats.h"

// A fresh record on the harness's fixed clock, which starts at 100 seconds; the log is kept.
class FrameTimeStatsTest : public testing::Test
{
protected:
    // The members below have already copied the clock globals by now, because their initializers
    // run when the fixture is constructed, before SetUp.
    void SetUp() override
    {
        GFixedClockOn = 1;
        GFixedClock = 100.0;
    }

    void TearDown() override
    {
        GFixedClockOn = SavedFixedClockOn;
        GFixedClock = SavedFixedClock;
    }

    // Frames of Ms milliseconds each, on the fixed clock.
    void Run(int32_t Count, double Ms)
    {
        for (int32_t i = 0; i < Count; i++)
        {
            // The clock moves before the frame is reported, so the first frame of a run also
            // measures Ms against the time noted last.
            GFixedClock += Ms / 1000.0;
            Stats->Frame(GFixedClock);
        }
    }

    // A map begun with its first, unmeasured frame behind it.
    void BeginMap(const char* Name)
    {
        Stats->BeginMap(Name);
        Stats->Frame(GFixedClock);
    }

    const std::vector<std::string>& Lines() const { return Devices.Log.Texts; }

    std::unique_ptr<FFrameTimeStats> Stats = std::make_unique<FFrameTimeStats>();
    FKeptGlobalDevices Devices;

private:
    // Initialized at construction, so these hold the values from before the test, and TearDown can
    // put them back.
    UBOOL SavedFixedClockOn = GFixedClockOn;
    double SavedFixedClock = GFixedClock;
};

TEST_F(FrameTimeStatsTest, FirstFrameOnlyNotesTheTime)
{
    Stats->Frame(100.0);
    EXPECT_EQ(Stats->LastTime, 100.0);
    EXPECT_EQ(Stats->WindowFrames, 0);
    // A negative interval is not counted as a frame; the earlier time becomes the new start, so
    // 99.25 then measures 0.25 s.
    Stats->Frame(99.0); // the clock ran backwards
    EXPECT_EQ(Stats->LastTime, 99.0);
    EXPECT_EQ(Stats->WindowFrames, 0);
    EXPECT_EQ(Stats->SampleCount, 0);
    Stats->Frame(99.25);
    EXPECT_EQ(Stats->WindowFrames, 1);

    // A map change takes the loading time out of the measure.
    Stats->BeginMap("Town");
    // 0 stands for no earlier frame: the next frame, at 200, starts a new measure instead of
    // counting 100.75 s of loading.
    EXPECT_EQ(Stats->LastTime, 0.0);
    Stats->Frame(200.0);
    EXPECT_EQ(Stats->MapFrames, 0);
}

TEST_F(FrameTimeStatsTest, PublishesEveryHalfSecondAtSixtyFrames)
{
    Stats->Frame(GFixedClock);
    std::vector<int32_t> Published;
    for (int32_t i = 0; i < 300; i++)
    {
        const int32_t Before = Stats->WindowFrames;
        Run(1, 1000.0 / 60.0);
        // The frame count of the window grows by one per frame unless the window was just
        // published and reset.
        if (Stats->WindowFrames < Before + 1)
            Published.push_back(Stats->Frames);
    }
    // 300 frames fill at least 9 windows even if each takes 31 frames: 9 * 31 = 279.
    ASSERT_GE(Published.size(), 9u);
    for (const int32_t Frames : Published)
        EXPECT_TRUE(Frames == 30 || Frames == 31) << Frames;
    EXPECT_NEAR(Stats->FramesPerSecond, 60.0f, 0.5f);
    EXPECT_NEAR(Stats->AverageMs, 16.67f, 0.1f);
    EXPECT_NEAR(Stats->MinMs, 16.67f, 0.01f);
    EXPECT_NEAR(Stats->MaxMs, 16.67f, 0.01f);
    EXPECT_NEAR(Stats->LowFramesPerSecond, 60.0f, 0.01f);

    // The 1% low rate comes from the slowest frames of the last 512.
    Run(5, 50.0);
    // These 40 frames last 0.67 s, longer than a window, so a new rate is published. All 345
    // frames are still among the last 512, and the five slow ones are more than 1% of them: 1000 /
    // 50 = 20.
    Run(40, 1000.0 / 60.0);
    EXPECT_NEAR(Stats->LowFramesPerSecond, 20.0f, 0.01f);
}

TEST_F(FrameTimeStatsTest, HitchIsMeasuredAgainstTheRecentFrames)
{
    BeginMap("Town");
    Run(20, 20.0);
    const float Recent = Stats->SmoothedMs;
    EXPECT_NEAR(Recent, 20.0f, 1e-3f);
    Run(1, 300.0);
    EXPECT_EQ(Stats->Hitches, 1);
    // A hitch is kept out of the smoothed time, so that it does not raise the measure for the next
    // one.
    EXPECT_EQ(Stats->SmoothedMs, Recent);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], "Hitch: a 300 ms frame on Town, 0.7 s in (frames had taken 20.0 ms)");
    EXPECT_EQ(Devices.Log.Events[0], NAME_Log);

    Stats = std::make_unique<FFrameTimeStats>();
    BeginMap("Slow");
    Run(20, 100.0);
    const float Smoothed = Stats->SmoothedMs;
    Run(1, 300.0);
    // The same 300 ms is only three times the recent 100 ms here, so it is an ordinary frame and
    // enters the smoothed time: 15 + 95 = 110.
    EXPECT_EQ(Stats->Hitches, 0);
    EXPECT_FLOAT_EQ(Stats->SmoothedMs, 0.05f * 300.0f + 0.95f * Smoothed);
}

TEST_F(FrameTimeStatsTest, OnlyTheFirstTenHitchesAreLogged)
{
    BeginMap("Town");
    Run(5, 20.0);
    Run(13, 300.0);
    EXPECT_EQ(Stats->Hitches, 13);
    // Ten hitches and one closing notice; hitches 12 and 13 add to the count but write nothing.
    ASSERT_EQ(Lines().size(), 11u);
    EXPECT_EQ(Lines()[9].rfind("Hitch: a 300 ms frame on Town, ", 0), 0u);
    EXPECT_EQ(Lines()[10], "Hitch: more on Town are counted, not logged");
}

TEST_F(FrameTimeStatsTest, SummaryReportsBucketsAtTheirUpperEdge)
{
    BeginMap("Town");
    Run(100, 12.1);
    Stats->EndMap();
    ASSERT_EQ(Lines().size(), 1u);
    // 12.25 ms, the bucket's upper edge, printed to one place.
    EXPECT_EQ(Lines()[0].rfind("Frames on Town: 100 in 1.2 s, 82.6 a second on average, median 12.2 ms, "
                               "1% low 81.6 a second, slowest 12 ms at ", 0), 0u) << Lines()[0];
    EXPECT_TRUE(Lines()[0].ends_with(" s in, 0 hitches")) << Lines()[0];
    // Buckets are 0.25 ms wide: 12.1 / 0.25 = 48.4 gives bucket 48, whose upper edge is 49 * 0.25
    // = 12.25. The 1% low rate uses that edge too: 1000 / 12.25 = 81.6.
    EXPECT_EQ(Stats->Histogram[48], 100);
    EXPECT_FALSE(Stats->bMapActive);
}

// Frames of 1/128 second sum exactly, so their bucket (31, up to 8 ms) is certain.
TEST_F(FrameTimeStatsTest, SlowestFrameIsReportedAsItself)
{
    BeginMap("Town");
    Run(50, 1000.0 / 128.0);
    Run(1, 400.0);
    EXPECT_EQ(Stats->Histogram[31], 50);
    // The last bucket takes the frames too long for the others. It has no useful upper edge, so
    // the low rate comes from the slowest frame: 1000 / 400 = 2.5.
    EXPECT_EQ(Stats->Histogram[FFrameTimeStats::HISTOGRAM_SIZE - 1], 1);
    // Beginning the next map sums up this one.
    Stats->BeginMap("Next");
    // The first line is the hitch of the 400 ms frame, the second the summary.
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_EQ(Lines()[1], "Frames on Town: 51 in 0.8 s, 64.5 a second on average, median 8.0 ms, "
                          "1% low 2.5 a second, slowest 400 ms at 0.8 s in, 1 hitches");
    EXPECT_STREQ(Stats->MapName, "Next");
    EXPECT_EQ(Stats->Histogram[FFrameTimeStats::HISTOGRAM_SIZE - 1], 0);
}

TEST_F(FrameTimeStatsTest, NoSummaryWithoutFrames)
{
    // Four cases stay silent: no map at all, a map without frames, a map with only its unmeasured
    // frame, and a map ended twice.
    Stats->LogSummary();
    Stats->BeginMap("Town");
    Stats->EndMap();
    BeginMap("Town");
    Stats->EndMap();
    Stats->EndMap();
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FrameTimeStatsTest, LongMapNamesAreCut)
{
    const std::string Long(100, 'm');
    Stats->BeginMap(Long.c_str());
    EXPECT_EQ(std::string(Stats->MapName), Long.substr(0, 63));
}

TEST_F(FrameTimeStatsTest, FramesDoNotAllocate)
{
    BeginMap("Town");
    int32_t Calls;
    {
        FCountingMallocScope Counting;
        // 32 seconds of frames, so publishing some sixty windows and going round the 512 samples
        // several times fall under the count as well.
        Run(2000, 16.0);
        // Read inside the scope, before the test macros can allocate anything of their own.
        Calls = Counting.Calls;
    }
    EXPECT_EQ(Calls, 0);
    EXPECT_GT(Stats->MapFrames, 1000);
}
