// The frame loops: the program's main loop and the dedicated server's loop drive the engine
// frame by frame until exit is requested.
//
// Each frame the loop reads the clock, ticks the engine with the time since the last frame,
// measures the frame rate once a second (the engine's CurrentTickRate), and waits until one
// period of the engine's maximum tick rate has passed since the frame began. The main loop
// holds at most 200 frames a second (a maximum of 0 or less, or above 200, counts as 200),
// runs fixed half-second frames without waiting while the engine fast-forwards, and pumps
// the window system's events after each frame; the server's loop has no bound of its own and
// waits only when the engine gives a maximum above 0.
//
// The wait sleeps with clock_nanosleep to a margin before the frame's end and spins the rest
// on the clock, the margin following how late the sleeps wake (at most a millisecond), where
// a plain sleep ends whenever the scheduler wakes the thread. Tests give the loop a clock of
// their own.
// Main thread only.
#pragma once

#include "CoreTypes.h"

class UEngine;

// The clock and the wait of a frame loop, in seconds.
class FFrameClock
{
public:
    virtual double Seconds() = 0;
    // Returns once Seconds() has reached Deadline; at once when it has passed.
    virtual void WaitUntil(double Deadline) = 0;

protected:
    ~FFrameClock() = default;
};

// The program's clock: the fixed clock while it is on, else the steady clock of appSeconds.
FFrameClock& GetSystemFrameClock();

// The timing of one loop: frame times, the once-a-second rate, and the wait.
class FFrameLimiter
{
public:
    static constexpr float FAST_FORWARD_STEP = 0.5f;
    static constexpr float MAX_RATE = 200.0f;

    explicit FFrameLimiter(FFrameClock& InClock);

    // Begins a frame: its frame time, the time since the last frame began (a fixed half
    // second while fast-forwarding).
    float BeginFrame(UBOOL FastForward);
    // Counts the frame that has ticked; once more than a second has passed since the last
    // measure, Rate becomes the frames a second over that time.
    void EndFrame(float& Rate);
    // Waits until one period of Rate (frames a second, above 0) after the frame began.
    void WaitFrame(float Rate);
    // The rate the main loop holds for an engine's maximum.
    static float MainLoopRate(float MaxTickRate);

private:
    FFrameClock& Clock;
    double OldTime;
    double NewTime;
    double SecondStart;
    int32_t TickCount = 0;
};

// Which loop runs the frames.
enum class EFrameLoop
{
    Main,   // at most 200 frames a second, fast-forward, the event pump
    Server, // the engine's own maximum only
};

// Ticks Engine frame by frame while GIsRunning holds and no exit is requested; GIsRunning is
// 1 while it runs.
void RunFrameLoop(UEngine* Engine, FFrameClock& Clock, EFrameLoop Loop);

// The program's main loop on the program's clock.
void MainLoop(UEngine* Engine);
