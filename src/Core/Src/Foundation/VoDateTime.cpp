/*
 * Supplies the current date and time as separate calendar fields. With the fixed clock on, the
 * date is constant and the time of day comes from that clock; otherwise the fields are the
 * platform's local time.
 */
#include "VoDateTime.h"

#include <SDL3/SDL_time.h>

#include "CoreGlobals.h"

namespace
{
constexpr int32_t MSEC_PER_DAY = 86400000;

// Milliseconds of the fixed clock. Beyond the range of an int32 the conversion would be
// undefined; such a clock reads as midnight.
int32_t FixedClockMilliseconds()
{
    const double Milliseconds = GFixedClock * 1000.0;
    // Negated so that a NaN clock, which fails both comparisons, also returns here.
    if (!(Milliseconds > -2147483649.0 && Milliseconds < 2147483648.0))
        return 0;
    return static_cast<int32_t>(Milliseconds) % MSEC_PER_DAY;
}

SDL_DateTime PlatformDateTime()
{
    SDL_Time Now = 0;
    SDL_DateTime Result{};
    // If the clock or the local conversion fails, the result is time zero, the Unix epoch, in UTC.
    if (!SDL_GetCurrentTime(&Now) || !SDL_TimeToDateTime(Now, &Result, true))
        SDL_TimeToDateTime(0, &Result, false);
    return Result;
}
}

void appGetDateTime(int32_t& Year, int32_t& Month, int32_t& DayOfWeek, int32_t& Day, int32_t& Hour, int32_t& Min,
                    int32_t& Sec, int32_t& MSec)
{
    if (GFixedClockOn)
    {
        const int32_t Time = FixedClockMilliseconds();
        Year = 2002;
        Month = 11;
        // A Friday, counting from Sunday as 0 like SDL's day_of_week.
        DayOfWeek = 5;
        Day = 1;
        Hour = Time / 3600000;
        Min = Time / 60000 % 60;
        Sec = Time / 1000 % 60;
        MSec = Time % 1000;
        return;
    }
    const SDL_DateTime Now = PlatformDateTime();
    Year = Now.year;
    Month = Now.month;
    DayOfWeek = Now.day_of_week;
    Day = Now.day;
    Hour = Now.hour;
    Min = Now.minute;
    Sec = Now.second;
    MSec = Now.nanosecond / 1000000;
}
