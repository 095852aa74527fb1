// The timer of surface lighting, counting into GRenderStats.IllumTime.
//
// Most lit surfaces of a frame only find their cached static map, a call of some 20 ns to
// which the time-stamp counter's two reads would add far more (one read costs 20 to 25 ns on a
// virtual machine that traps it, 3 ns elsewhere). So such quiet calls are timed one in
// QUIET_SAMPLE, and each of the others counts the cycles the last timed one took. A call
// that does more (gathers its lights, rebuilds a map, makes a dynamic or fog map, hands lights
// to the device) says so through Busy() before that work and is timed from there on, its quiet
// start counted at the sampled cost. The counter covers the same work as timing every call
// would; only the quiet calls' share is an estimate, from calls of the same path.
#pragma once

#include <cstdint>

#include "State/VoRenderStats.h"

class FIllumTimer
{
public:
    FIllumTimer() : Sampled(Calls++ % QUIET_SAMPLE == 0 || QuietCycles == 0)
    {
        if (Sampled)
            Start = appCycles();
    }
    // The call is about to do more than find its cached map: it is timed from here on.
    void Busy()
    {
        if (!Sampled && !bBusy)
            Start = appCycles();
        bBusy = true;
    }
    ~FIllumTimer()
    {
        if (Sampled || bBusy)
        {
            const uint32_t Elapsed = appCycles() - Start;
            const uint32_t Cycles = Elapsed > MEASUREMENT_CYCLES ? Elapsed - MEASUREMENT_CYCLES : 0;
            GRenderStats.IllumTime += Sampled ? Cycles : Cycles + QuietCycles;
            if (!bBusy)
                QuietCycles = Cycles;
        }
        else
            GRenderStats.IllumTime += QuietCycles;
    }
    FIllumTimer(const FIllumTimer&) = delete;
    FIllumTimer& operator=(const FIllumTimer&) = delete;

    // One quiet call in this many is timed.
    static constexpr uint32_t QUIET_SAMPLE = 64;

private:
    static constexpr uint32_t MEASUREMENT_CYCLES = 34; // as FRenderTimer's
    // Calls begun and the cycles of the last timed quiet call; every call is timed until a
    // quiet one has been.
    static inline uint32_t Calls = 0;
    static inline uint32_t QuietCycles = 0;

    uint32_t Start = 0;
    bool Sampled;
    bool bBusy = false;
};
