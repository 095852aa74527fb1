// The level's "Path" statistic: the route, reach and wall-adjust natives each add the cycles
// they took, less the 34 that reading the counter twice costs. The counter wraps every second
// or two, so the difference is taken in its own unsigned 32 bits.
#pragma once

#include "VoLevel.h"
#include "VoPlatform.h"

class FPathClock
{
public:
    explicit FPathClock(ULevel* InLevel) : Level(InLevel), Start(appCycles()) {}
    FPathClock(const FPathClock&) = delete;
    FPathClock& operator=(const FPathClock&) = delete;

    ~FPathClock()
    {
        if (!Level)
            return;
        const uint32_t Spent = appCycles() - Start - ReadCost;
        Level->Stats.FindPathCycles =
            static_cast<int32_t>(static_cast<uint32_t>(Level->Stats.FindPathCycles) + Spent);
    }

private:
    static constexpr uint32_t ReadCost = 34;

    ULevel* Level;
    uint32_t Start;
};
