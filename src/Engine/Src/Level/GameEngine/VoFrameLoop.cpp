// The frame loops and their clock.
#include "VoFrameLoop.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoPlatform.h"
#include "VoPumpEvents.h"
#include "VoTestHarness.h"

namespace
{
// A sleep ends late by the scheduler's wake-up time: tens of microseconds on an idle machine,
// milliseconds on a loaded one. The clock sleeps to a margin before the deadline and spins
// the rest. The margin follows how late the sleeps woke (rising at once, falling slowly) up
// to a millisecond: an idle machine spins a few tens of microseconds, and on a loaded one a
// longer spin would only use up the time slice that the scheduler then takes back.
constexpr double MIN_SPIN_SECONDS = 0.0001;
constexpr double MAX_SPIN_SECONDS = 0.001;
constexpr double SPIN_DECAY = 0.99;

// appSeconds reads the steady clock, which is CLOCK_MONOTONIC.
void SleepUntil(double Seconds)
{
    double Whole = 0.0;
    const double Fraction = std::modf(Seconds, &Whole);
    timespec Wake{static_cast<time_t>(Whole), static_cast<long>(Fraction * 1e9)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Wake, nullptr) == EINTR)
    {
    }
}

class FSystemFrameClock final : public FFrameClock
{
public:
    double Seconds() override { return appClockSeconds(); }

    void WaitUntil(double Deadline) override
    {
        if (GFixedClockOn)
            return;
        const double SleepEnd = Deadline - SpinSeconds;
        if (appSeconds() < SleepEnd)
        {
            SleepUntil(SleepEnd);
            SpinSeconds = std::clamp(std::max(appSeconds() - SleepEnd, SpinSeconds * SPIN_DECAY), MIN_SPIN_SECONDS,
                                     MAX_SPIN_SECONDS);
        }
        while (appSeconds() < Deadline)
            __builtin_ia32_pause();
    }

private:
    double SpinSeconds = MIN_SPIN_SECONDS;
};
}

FFrameClock& GetSystemFrameClock()
{
    static FSystemFrameClock Clock;
    return Clock;
}

FFrameLimiter::FFrameLimiter(FFrameClock& InClock)
    : Clock(InClock), OldTime(Clock.Seconds()), NewTime(OldTime), SecondStart(OldTime)
{
}

float FFrameLimiter::BeginFrame(UBOOL FastForward)
{
    NewTime = Clock.Seconds();
    return FastForward ? FAST_FORWARD_STEP : static_cast<float>(NewTime - OldTime);
}

void FFrameLimiter::EndFrame(float& Rate)
{
    TickCount++;
    OldTime = NewTime;
    if (NewTime > SecondStart + 1.0)
    {
        Rate = static_cast<float>(TickCount / (NewTime - SecondStart));
        TickCount = 0;
        SecondStart = NewTime;
    }
}

void FFrameLimiter::WaitFrame(float Rate)
{
    Clock.WaitUntil(NewTime + 1.0 / Rate);
}

float FFrameLimiter::MainLoopRate(float MaxTickRate)
{
    return MaxTickRate <= 0.0f || MaxTickRate > MAX_RATE ? MAX_RATE : MaxTickRate;
}

void RunFrameLoop(UEngine* Engine, FFrameClock& Clock, EFrameLoop Loop)
{
    check(Engine);
    GIsRunning = 1;
    FFrameLimiter Limiter(Clock);
    // The harness's fixed step and its pacing take the place of the clock's and the limiter's.
    const bool Harness = Loop == EFrameLoop::Main && GTestHarness.bActive;
    while (GIsRunning && !GIsRequestingExit)
    {
        const float HarnessStep = Harness ? GTestHarness.Step() : 0.0f;
        const float ClockStep = Limiter.BeginFrame(Loop == EFrameLoop::Main && Engine->FastForward);
        Engine->Tick(Harness ? HarnessStep : ClockStep);
        Limiter.EndFrame(Engine->CurrentTickRate);
        const float MaxTickRate = Engine->GetMaxTickRate();
        if (Loop == EFrameLoop::Server)
        {
            if (MaxTickRate > 0.0f)
                Limiter.WaitFrame(MaxTickRate);
            continue;
        }
        if (Harness)
            GTestHarness.WaitRealTime();
        else if (!Engine->FastForward)
            Limiter.WaitFrame(FFrameLimiter::MainLoopRate(MaxTickRate));
        if (Harness)
            GTestHarness.ReplayFrame(Engine);
        appPumpEvents();
        if (Harness)
            GTestHarness.Capture(Engine);
    }
    GIsRunning = 0;
}

void MainLoop(UEngine* Engine)
{
    RunFrameLoop(Engine, GetSystemFrameClock(), EFrameLoop::Main);
}
