#include <chrono>

#include <SDL3/SDL_timer.h>

#include "CoreGlobals.h"
#include "VoPlatform.h"

static int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double appSeconds()
{
    return static_cast<double>(SteadyNanoseconds()) / 1e9;
}

double appClockSeconds()
{
    return GFixedClockOn ? GFixedClock : appSeconds();
}

namespace
{
// A reading of both clocks at one moment: of a few tries, the one whose two counter reads lie
// closest together, so that no interruption falls between them.
struct FClockPair
{
    uint64_t Ticks = 0;
    int64_t Nanoseconds = 0;
};

FClockPair ReadClockPair()
{
    FClockPair Best;
    uint64_t BestSpan = UINT64_MAX;
    for (int32_t Try = 0; Try < 5; Try++)
    {
        const uint64_t Before = __builtin_ia32_rdtsc();
        const int64_t Nanoseconds = SteadyNanoseconds();
        const uint64_t Span = __builtin_ia32_rdtsc() - Before;
        if (Span < BestSpan)
        {
            BestSpan = Span;
            Best = {Before + Span / 2, Nanoseconds};
        }
    }
    return Best;
}

// Two readings a millisecond apart: the steady clock reads to the nanosecond, so the rate is
// good to a few parts in a million, and start-up waits only that millisecond.
double MeasureSecondsPerCycle()
{
    constexpr int64_t SPAN_NANOSECONDS = 1000000;
    const FClockPair Start = ReadClockPair();
    while (SteadyNanoseconds() - Start.Nanoseconds < SPAN_NANOSECONDS)
    {
    }
    const FClockPair End = ReadClockPair();
    return static_cast<double>(End.Nanoseconds - Start.Nanoseconds) * 1e-9
           / static_cast<double>(End.Ticks - Start.Ticks);
}
}

const double GSecondsPerCycle = MeasureSecondsPerCycle();

// NaN counts as no wait and a wait beyond the 64-bit nanosecond range as the longest one,
// since converting either to an integer is undefined.
void appSleep(float Seconds)
{
    if (!(Seconds > 0.0f))
        return;
    const double Nanoseconds = static_cast<double>(Seconds) * 1e9;
    SDL_DelayPrecise(Nanoseconds < 1.8e19 ? static_cast<uint64_t>(Nanoseconds) : UINT64_MAX);
}
