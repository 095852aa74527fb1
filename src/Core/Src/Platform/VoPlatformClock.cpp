#include <chrono>

#include <SDL3/SDL_timer.h>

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

uint32_t appCycles()
{
    return static_cast<uint32_t>(SteadyNanoseconds());
}

// NaN counts as no wait and a wait beyond the 64-bit nanosecond range as the longest one,
// since converting either to an integer is undefined.
void appSleep(float Seconds)
{
    if (!(Seconds > 0.0f))
        return;
    const double Nanoseconds = static_cast<double>(Seconds) * 1e9;
    SDL_DelayPrecise(Nanoseconds < 1.8e19 ? static_cast<uint64_t>(Nanoseconds) : UINT64_MAX);
}
