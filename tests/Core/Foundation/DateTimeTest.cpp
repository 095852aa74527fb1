/*
 * Tests appGetDateTime under a fixed clock, where the date is constant and the time of day follows
 * the seconds, and under the platform clock, where just the ranges can be checked. One helper
 * gathers the eight output arguments into a struct, and a scope object switches the global clock
 * and restores it.
 */
#include <gtest/gtest.h>

#include "CoreGlobals.h"
#include "VoDateTime.h"

namespace
{
struct FDateTime
{
    int32_t Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec;
};

FDateTime Now()
{
    FDateTime T{};
    appGetDateTime(T.Year, T.Month, T.DayOfWeek, T.Day, T.Hour, T.Min, T.Sec, T.MSec);
    return T;
}

class FFixedClock
{
public:
    // The old values are saved before the body overwrites them, so the platform clock test is
    // unaffected by test order.
    explicit FFixedClock(double Seconds) : WasOn(GFixedClockOn), WasTime(GFixedClock)
    {
        GFixedClockOn = 1;
        GFixedClock = Seconds;
    }
    ~FFixedClock()
    {
        GFixedClockOn = WasOn;
        GFixedClock = WasTime;
    }

private:
    UBOOL WasOn;
    double WasTime;
};
}

TEST(DateTimeTest, FixedClockGivesTheFixedDateAndItsTimeOfDay)
{
    struct FCase
    {
        double Seconds;
        int32_t Hour, Min, Sec, MSec;
    };
    // 3723.5 seconds are 3600 + 120 + 3.5, hence 1:02:03 and 500 ms.
    const FCase Cases[] = {
        {100.0, 0, 1, 40, 0},
        {3723.5, 1, 2, 3, 500},
        {86399.999, 23, 59, 59, 999},
        {86400.0 * 3 + 61.25, 0, 1, 1, 250}, // whole days drop out
        {1e12, 0, 0, 0, 0},                  // beyond an int32 of milliseconds
    };
    for (const FCase& Case : Cases)
    {
        FFixedClock Fixed(Case.Seconds);
        const FDateTime T = Now();
        SCOPED_TRACE(Case.Seconds);
        EXPECT_EQ(T.Year, 2002);
        EXPECT_EQ(T.Month, 11);
        EXPECT_EQ(T.Day, 1);
        EXPECT_EQ(T.DayOfWeek, 5);
        EXPECT_EQ(T.Hour, Case.Hour);
        EXPECT_EQ(T.Min, Case.Min);
        EXPECT_EQ(T.Sec, Case.Sec);
        EXPECT_EQ(T.MSec, Case.MSec);
    }
}

TEST(DateTimeTest, PlatformClockGivesAPlausibleDate)
{
    const FDateTime T = Now();
    EXPECT_GE(T.Year, 2024);
    EXPECT_TRUE(T.Month >= 1 && T.Month <= 12);
    EXPECT_TRUE(T.Day >= 1 && T.Day <= 31);
    EXPECT_TRUE(T.DayOfWeek >= 0 && T.DayOfWeek <= 6);
    EXPECT_TRUE(T.Hour >= 0 && T.Hour <= 23);
    EXPECT_TRUE(T.Min >= 0 && T.Min <= 59);
    // 60 allows for a leap second.
    EXPECT_TRUE(T.Sec >= 0 && T.Sec <= 60);
    EXPECT_TRUE(T.MSec >= 0 && T.MSec <= 999);
}
