// How well the main loop's frame limiter holds its period: 10 seconds of empty frames at 60
// and at 200 frames a second, each frame's period measured from one frame's start to the
// next. The limiter (clock_nanosleep to shortly before the deadline, then a spin) runs beside
// two yardsticks in the same run: appSleep for the rest of the period (SDL's precise delay)
// and a plain relative nanosleep for the rest of the period. Printed per rate and way: the
// mean period and its 99th percentile, and the mean and 99th percentile of the distance to
// the ideal period, in microseconds, with the CPU time spent per second of waiting. The ways
// take turns a second at a time, so that a change of the machine's load falls on all alike;
// the limiter's distance to the ideal period (its mean and 99th percentile in each second) is
// then compared with each yardstick's, the least and the median second of each.
//
//   FrameLimiterBench [seconds per run, default 10]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include "BenchSupport.h"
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

// The distance of each period to the ideal one.
std::vector<double> ErrorsOf(const double* Periods, size_t Count, double Period)
{
    std::vector<double> Errors;
    for (size_t i = 0; i < Count; i++)
        Errors.push_back(std::fabs(Periods[i] - Period));
    return Errors;
}

double Mean(const std::vector<double>& Values)
{
    double Sum = 0.0;
    for (const double Each : Values)
        Sum += Each;
    return Sum / Values.size();
}

// One way of ending a frame: Wait(FrameStart, Period), the periods it gave, and the mean and
// 99th percentile of their distance to the ideal period in each second it had.
struct FWay
{
    FWay(const char* InName, std::function<void(double, double)> InWait) : Name(InName), Wait(std::move(InWait)) {}

    const char* Name;
    std::function<void(double, double)> Wait;
    std::vector<double> Periods;
    std::vector<double> SecondMeanErrors;
    std::vector<double> SecondP99Errors;
    double Cpu = 0.0;
    double Elapsed = 0.0;
};

// Runs the ways in turn, a second each, until each has run for Seconds: the load of the
// shared machine changes over a run, and taking turns shares its changes out evenly.
void Measure(double Rate, double Seconds, std::vector<FWay>& Ways)
{
    const double Period = 1.0 / Rate;
    for (double Round = 0.0; Round < Seconds; Round += 1.0)
    {
        for (FWay& Way : Ways)
        {
            const double CpuStart = ProcessCpuSeconds();
            const size_t First = Way.Periods.size();
            const double Start = appSeconds();
            double FrameStart = Start;
            while (FrameStart - Start < 1.0)
            {
                Way.Wait(FrameStart, Period);
                const double Next = appSeconds();
                Way.Periods.push_back(Next - FrameStart);
                FrameStart = Next;
            }
            Way.Elapsed += FrameStart - Start;
            Way.Cpu += ProcessCpuSeconds() - CpuStart;
            const std::vector<double> Errors = ErrorsOf(&Way.Periods[First], Way.Periods.size() - First, Period);
            Way.SecondMeanErrors.push_back(Mean(Errors));
            Way.SecondP99Errors.push_back(Percentile99(Errors));
        }
    }
}

FResult Summarise(const FWay& Way, double Rate)
{
    const std::vector<double> Errors = ErrorsOf(Way.Periods.data(), Way.Periods.size(), 1.0 / Rate);
    return {Mean(Way.Periods), Percentile99(Way.Periods), Mean(Errors), Percentile99(Errors), Way.Cpu / Way.Elapsed};
}

void Print(const char* Way, double Rate, const FResult& Result)
{
    std::printf("%3.0f fps  %-22s mean period %9.1f us  p99 period %9.1f us  mean |error| %7.1f us  "
                "p99 |error| %7.1f us  cpu %4.0f%%\n",
                Rate, Way, Result.MeanPeriod * 1e6, Result.P99Period * 1e6, Result.MeanError * 1e6,
                Result.P99Error * 1e6, Result.CpuPerSecond * 100);
}

// The limiter's distances to the ideal period beside each yardstick's, by the second.
void CompareWithYardsticks(double Rate, const std::vector<FWay>& Ways)
{
    const FWay& Limiter = Ways.front();
    for (size_t i = 1; i < Ways.size(); i++)
    {
        const FWay& Yardstick = Ways[i];
        char What[96];
        std::snprintf(What, sizeof(What), "%.0f fps, mean |error| a second", Rate);
        PrintComparison(What, SpreadOf(Limiter.SecondMeanErrors), Yardstick.Name, SpreadOf(Yardstick.SecondMeanErrors),
                        1e6, "us");
        std::snprintf(What, sizeof(What), "%.0f fps, p99 |error| a second", Rate);
        PrintComparison(What, SpreadOf(Limiter.SecondP99Errors), Yardstick.Name, SpreadOf(Yardstick.SecondP99Errors),
                        1e6, "us");
    }
}
}

int main(int argc, char** argv)
{
    const double Seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    FFrameClock& Clock = GetSystemFrameClock();
    for (const double Rate : {60.0, 200.0})
    {
        std::printf("ideal period at %.0f fps: %.1f us\n", Rate, 1e6 / Rate);
        std::vector<FWay> Ways;
        Ways.push_back({"limiter", [&](double Start, double Period) { Clock.WaitUntil(Start + Period); }});
        Ways.push_back({"appSleep (SDL precise)", [](double Start, double Period) {
                            appSleep(static_cast<float>(std::max(0.0, Period - (appSeconds() - Start))));
                        }});
        Ways.push_back({"plain nanosleep", [](double Start, double Period) {
                            const double Rest = std::max(0.0, Period - (appSeconds() - Start));
                            const timespec Sleep{static_cast<time_t>(Rest),
                                                 static_cast<long>((Rest - std::floor(Rest)) * 1e9)};
                            nanosleep(&Sleep, nullptr);
                        }});
        Measure(Rate, Seconds, Ways);
        for (const FWay& Way : Ways)
            Print(Way.Name, Rate, Summarise(Way, Rate));
        CompareWithYardsticks(Rate, Ways);
    }
    return 0;
}
