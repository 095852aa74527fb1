// The frame loops on a clock of the test's own: frame times, the measured rate, the waits of
// the main loop and of the server's loop, fast-forward, and the system clock's wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixtureGameSupport.h"
#include "VoFrameLoop.h"
#include "VoPlatform.h"
#include "VoTestGameClasses.h"

namespace
{
// Frames take no time; a wait moves the clock to its deadline and is remembered.
class FTestClock final : public FFrameClock
{
public:
    double Seconds() override { return Now; }
    void WaitUntil(double Deadline) override
    {
        Waits.push_back(Deadline - Now);
        Now = std::max(Now, Deadline);
    }

    double Now = 100.0;
    std::vector<double> Waits;
};

TEST(FrameLimiter, TheRateIsMeasuredOnceMoreThanASecondHasPassed)
{
    FTestClock Clock;
    FFrameLimiter Limiter(Clock);
    float Rate = -1.0f;
    for (int32_t Frame = 1; Frame <= 61; Frame++)
    {
        Clock.Now = 100.0 + 1.02 * Frame / 61;
        EXPECT_NEAR(Limiter.BeginFrame(0), 1.02 / 61, 1e-6);
        Limiter.EndFrame(Rate);
        if (Frame < 59)
        {
            EXPECT_EQ(Rate, -1.0f) << Frame; // the first second has not passed yet
        }
    }
    EXPECT_NEAR(Rate, 59.8, 0.05);
}

TEST(FrameLimiter, TheMainLoopHoldsAtMost200FramesASecond)
{
    struct FCase
    {
        float MaxTickRate;
        float Held;
    };
    for (const FCase& Case : {FCase{0.0f, 200.0f}, FCase{-3.0f, 200.0f}, FCase{500.0f, 200.0f},
                              FCase{200.0f, 200.0f}, FCase{30.0f, 30.0f}})
        EXPECT_EQ(FFrameLimiter::MainLoopRate(Case.MaxTickRate), Case.Held) << Case.MaxTickRate;
}

// A wait goes to one period after the frame began, however long the frame took.
TEST(FrameLimiter, TheWaitSubtractsTheTimeTheFrameTook)
{
    FTestClock Clock;
    FFrameLimiter Limiter(Clock);
    float Rate = 0.0f;
    Limiter.BeginFrame(0);
    Limiter.EndFrame(Rate);
    Clock.Now += 0.004;
    Limiter.WaitFrame(100.0f);
    ASSERT_EQ(Clock.Waits.size(), 1u);
    EXPECT_NEAR(Clock.Waits[0], 0.006, 1e-9);
    EXPECT_NEAR(Clock.Now, 100.01, 1e-9);
}

TEST(FrameLimiter, TheSystemClockWaitsToTheDeadline)
{
    FFrameClock& Clock = GetSystemFrameClock();
    for (const double Period : {0.0, 0.0002, 0.003})
    {
        const double Deadline = Clock.Seconds() + Period;
        Clock.WaitUntil(Deadline);
        const double Late = Clock.Seconds() - Deadline;
        EXPECT_GE(Late, 0.0) << Period;
    }
}

// The test engine of TestGame.u, ticking FramesToRun + 1 frames with the configured maximum.
struct FLoopRun
{
    FFixtureGame Game;
    UTestEngine* Engine = nullptr;

    FLoopRun(int32_t FramesToRun, float MaxTickRate)
        : Game("Game", "[TestGame.TestEngine]\r\nFramesToRun=" + std::to_string(FramesToRun) +
                           "\r\nMaxTickRate=" + std::to_string(MaxTickRate) + "\r\n")
    {
        EXPECT_EQ(Game.Load("TestGame"), "");
        Engine = static_cast<UTestEngine*>(UObject::ConstructObject(
            UTestEngine::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
        GIsRequestingExit = 0;
    }

    // The frame times that the engine was ticked with.
    std::vector<std::string> Ticks() const
    {
        std::vector<std::string> Result;
        for (const std::string& Line : Game.Run.Log.Texts)
        {
            if (Line.starts_with("TestEngine tick "))
                Result.push_back(Line.substr(Line.find(": ") + 2));
        }
        return Result;
    }
};

TEST(FrameLoop, TheMainLoopWaitsOnePeriodOfTheHeldRate)
{
    struct FCase
    {
        float MaxTickRate;
        double Period;
    };
    for (const FCase& Case : {FCase{0.0f, 1.0 / 200}, FCase{500.0f, 1.0 / 200}, FCase{30.0f, 1.0 / 30}})
    {
        RunInFreshProcess([&] {
            FLoopRun Run(2, Case.MaxTickRate);
            FTestClock Clock;
            RunFrameLoop(Run.Engine, Clock, EFrameLoop::Main);
            ASSERT_EQ(Clock.Waits.size(), 3u) << Case.MaxTickRate;
            for (const double Wait : Clock.Waits)
                EXPECT_NEAR(Wait, Case.Period, 1e-9) << Case.MaxTickRate;
            // The first frame has taken no time; the others one period each.
            const std::vector<std::string> Expected = {"0.000000", std::to_string(float(Case.Period)),
                                                       std::to_string(float(Case.Period))};
            EXPECT_EQ(Run.Ticks(), Expected);
            EXPECT_EQ(GIsRunning, 0);
        });
    }
}

TEST(FrameLoop, FastForwardTicksHalfSecondsWithoutWaiting)
{
    RunInFreshProcess([] {
        FLoopRun Run(2, 30.0f);
        Run.Engine->FastForward = 1;
        FTestClock Clock;
        RunFrameLoop(Run.Engine, Clock, EFrameLoop::Main);
        EXPECT_TRUE(Clock.Waits.empty());
        EXPECT_EQ(Run.Ticks(), (std::vector<std::string>{"0.500000", "0.500000", "0.500000"}));
    });
}

// The server's loop has no bound of its own and waits only for a maximum above 0.
TEST(FrameLoop, TheServerLoopWaitsOnlyForTheEnginesOwnMaximum)
{
    struct FCase
    {
        float MaxTickRate;
        size_t Waits;
    };
    for (const FCase& Case : {FCase{0.0f, 0}, FCase{500.0f, 3}, FCase{20.0f, 3}})
    {
        RunInFreshProcess([&] {
            FLoopRun Run(2, Case.MaxTickRate);
            Run.Engine->FastForward = 1; // not the server's concern
            FTestClock Clock;
            RunFrameLoop(Run.Engine, Clock, EFrameLoop::Server);
            ASSERT_EQ(Clock.Waits.size(), Case.Waits) << Case.MaxTickRate;
            for (const double Wait : Clock.Waits)
                EXPECT_NEAR(Wait, 1.0 / Case.MaxTickRate, 1e-9) << Case.MaxTickRate;
            EXPECT_EQ(Run.Ticks().size(), 3u);
        });
    }
}

// A loop tests for exit before each frame: an exit already requested runs none.
TEST(FrameLoop, ARequestedExitEndsTheLoopBeforeTheNextFrame)
{
    RunInFreshProcess([] {
        FLoopRun Run(5, 0.0f);
        GIsRequestingExit = 1;
        FTestClock Clock;
        RunFrameLoop(Run.Engine, Clock, EFrameLoop::Main);
        EXPECT_TRUE(Run.Ticks().empty());
        EXPECT_EQ(GIsRunning, 0);
    });
}
}
