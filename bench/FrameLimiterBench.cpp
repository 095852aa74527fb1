// How well the main loop's frame limiter holds its period: 10 seconds of empty frames at 60
// and at 200 frames a second, each frame's period measured from one frame's start to the
// next. The limiter (clock_nanosleep to shortly before the deadline, then a spin) runs beside
// two yardsticks in the same run: appSleep for the rest of the period (SDL's precise delay)
// and a plain relative nanosleep for the rest of the period. Printed per rate and way: the
// mean period and its 99th percentile, and the mean and 99th percentile of the distance to
// the ideal period, in microseconds, with the CPU time spent per second of waiting.
//
//   FrameLimiterBench [seconds per run, default 10]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "VoFrameLoop.h"
#include "VoPlatform.h"

namespace
{
struct FResult
{
    double MeanPeriod;
    double P99Period;
    double MeanError;
    double P99Error;
    double CpuPerSecond;
};

double Percentile99(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[std::min(Values.size() - 1, static_cast<size_t>(std::ceil(0.99 * Values.size())) - 1)];
}

double CpuSeconds()
{
    timespec Now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
    return Now.tv_sec + Now.tv_nsec * 1e-9;
}

// Runs frames for Seconds; Wait(FrameStart, Period) ends each frame.
FResult Measure(double Rate, double Seconds, const std::function<void(double, double)>& Wait)
{
    const double Period = 1.0 / Rate;
    std::vector<double> Periods;
    Periods.reserve(static_cast<size_t>(Rate * Seconds) + 1);
    const double CpuStart = CpuSeconds();
    const double Start = appSeconds();
    double FrameStart = Start;
    while (FrameStart - Start < Seconds)
    {
        Wait(FrameStart, Period);
        const double Next = appSeconds();
        Periods.push_back(Next - FrameStart);
        FrameStart = Next;
    }
    const double Elapsed = FrameStart - Start;
    std::vector<double> Errors;
    double PeriodSum = 0.0;
    double ErrorSum = 0.0;
    for (const double Each : Periods)
    {
        PeriodSum += Each;
        Errors.push_back(std::fabs(Each - Period));
        ErrorSum += Errors.back();
    }
    return {PeriodSum / Periods.size(), Percentile99(Periods), ErrorSum / Errors.size(), Percentile99(Errors),
            (CpuSeconds() - CpuStart) / Elapsed};
}

void Print(const char* Way, double Rate, const FResult& Result)
{
    std::printf("%3.0f fps  %-22s mean period %9.1f us  p99 period %9.1f us  mean |error| %7.1f us  "
                "p99 |error| %7.1f us  cpu %4.0f%%\n",
                Rate, Way, Result.MeanPeriod * 1e6, Result.P99Period * 1e6, Result.MeanError * 1e6,
                Result.P99Error * 1e6, Result.CpuPerSecond * 100);
}
}

int main(int argc, char** argv)
{
    const double Seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    FFrameClock& Clock = GetSystemFrameClock();
    for (const double Rate : {60.0, 200.0})
    {
        std::printf("ideal period at %.0f fps: %.1f us\n", Rate, 1e6 / Rate);
        Print("limiter", Rate, Measure(Rate, Seconds, [&](double Start, double Period) {
                  Clock.WaitUntil(Start + Period);
              }));
        Print("appSleep (SDL precise)", Rate, Measure(Rate, Seconds, [](double Start, double Period) {
                  appSleep(static_cast<float>(std::max(0.0, Period - (appSeconds() - Start))));
              }));
        Print("plain nanosleep", Rate, Measure(Rate, Seconds, [](double Start, double Period) {
                  const double Rest = std::max(0.0, Period - (appSeconds() - Start));
                  const timespec Sleep{static_cast<time_t>(Rest), static_cast<long>((Rest - std::floor(Rest)) * 1e9)};
                  nanosleep(&Sleep, nullptr);
              }));
    }
    return 0;
}
