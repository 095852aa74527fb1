// The statistics overlays' rules: the frame-rate colours, the overlay's scale, the device text
// cut at " traced: ", and the performance alarms' peak, hold and reset.
#include <gtest/gtest.h>

#include <string>

#include "Stats/VoStats.h"

namespace
{
bool SameColor(const FColor& A, const FColor& B)
{
    return A.R == B.R && A.G == B.G && A.B == B.B && A.A == B.A;
}

TEST(StatOverlay, FrameRateColourChangesAt59And29)
{
    const FColor Green(96, 255, 96, 0), Yellow(255, 224, 64, 0), Red(255, 80, 64, 0);
    const struct
    {
        float Fps;
        FColor Color;
    } Cases[] = {{59.0f, Green}, {58.9f, Yellow}, {29.0f, Yellow}, {28.9f, Red}, {0.0f, Red}, {300.0f, Green}};
    for (const auto& Case : Cases)
        EXPECT_TRUE(SameColor(FrameRateColor(Case.Fps), Case.Color)) << Case.Fps;
}

TEST(StatOverlay, ScaleFollowsTheCanvasHeight)
{
    const struct
    {
        float Height;
        int32_t Scale;
    } Cases[] = {{1080.0f, 2}, {540.0f, 1}, {480.0f, 1}, {100.0f, 1}, {0.0f, 1}, {2160.0f, 4}, {1349.0f, 2}};
    for (const auto& Case : Cases)
        EXPECT_EQ(MetricsScale(Case.Height), Case.Scale) << Case.Height;
}

TEST(StatOverlay, DeviceTextSplitsAtTracedAndEachPartIsCutTo200)
{
    char Before[201];
    char After[201];
    EXPECT_TRUE(SplitDeviceStats("Batches 12 traced: rays 400", Before, After));
    EXPECT_STREQ(Before, "Batches 12");
    EXPECT_STREQ(After, "rays 400");

    EXPECT_FALSE(SplitDeviceStats("Batches 12", Before, After));
    EXPECT_STREQ(Before, "Batches 12");

    const std::string Long(300, 'a');
    const std::string Tail(250, 'b');
    EXPECT_TRUE(SplitDeviceStats((Long + " traced: " + Tail).c_str(), Before, After));
    EXPECT_EQ(std::string(Before), std::string(200, 'a'));
    EXPECT_EQ(std::string(After), std::string(200, 'b'));
    EXPECT_FALSE(SplitDeviceStats(Long.c_str(), Before, After));
    EXPECT_EQ(std::string(Before), std::string(200, 'a'));
}

TEST(StatOverlay, AlarmShowsItsPeakForASecondOfLevelTime)
{
    FStatAlarm Alarm;
    // A value far over the threshold lifts the average over it in one frame.
    EXPECT_TRUE(UpdateAlarm(Alarm, 2000.0f, 50.0f, 10.0f));
    EXPECT_FLOAT_EQ(Alarm.Peak, 100.0f);
    EXPECT_FLOAT_EQ(Alarm.Until, 11.0f);
    // Quiet frames keep the peak shown until the second is over, then clear it.
    EXPECT_TRUE(UpdateAlarm(Alarm, 0.0f, 50.0f, 10.5f));
    EXPECT_FLOAT_EQ(Alarm.Peak, 100.0f);
    EXPECT_FALSE(UpdateAlarm(Alarm, 0.0f, 50.0f, 11.0f));
    EXPECT_EQ(Alarm.Peak, 0.0f);
}

TEST(StatOverlay, AClockGoingBackMoreThanASecondResetsUntilToNow)
{
    FStatAlarm Alarm;
    EXPECT_TRUE(UpdateAlarm(Alarm, 2000.0f, 50.0f, 100.0f));
    ASSERT_FLOAT_EQ(Alarm.Until, 101.0f);
    // A new map's clock at 2: the hold is not carried 99 seconds into it.
    EXPECT_FALSE(UpdateAlarm(Alarm, 0.0f, 50.0f, 2.0f));
    EXPECT_FLOAT_EQ(Alarm.Until, 2.0f);
    EXPECT_EQ(Alarm.Peak, 0.0f);

    // A clock that goes back while the hold still ends within a second of it keeps the hold;
    // one that goes back behind the peak's time ends it (the hold then reaches past a second).
    FStatAlarm Near;
    EXPECT_TRUE(UpdateAlarm(Near, 2000.0f, 50.0f, 100.0f));
    EXPECT_TRUE(UpdateAlarm(Near, 0.0f, 50.0f, 100.8f));
    EXPECT_TRUE(UpdateAlarm(Near, 0.0f, 50.0f, 100.3f));
    EXPECT_FLOAT_EQ(Near.Until, 101.0f);
    EXPECT_FALSE(UpdateAlarm(Near, 0.0f, 50.0f, 99.5f));
    EXPECT_FLOAT_EQ(Near.Until, 99.5f);
}
}
