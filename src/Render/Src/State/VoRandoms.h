// The renderer's random tables, renewed by every PreRender so that all flickering lights of a
// frame read the same values: GRandomBases fresh each frame, GRandomValues drifting smoothly
// towards fresh targets at 35 steps a second, whatever the frame rate.
#pragma once

#include <cstdint>

inline constexpr int32_t NUM_RANDOMS = 256;
extern float GRandomBases[NUM_RANDOMS];
extern float GRandomValues[NUM_RANDOMS]; // 0 .. 1
extern float GRandomSteps[NUM_RANDOMS];  // each entry's step towards its target
extern uint32_t GRandomStamp;            // the last tick in 1/35 s, 0 before the first

class FGlobalRandoms
{
public:
    virtual void Init() {}
    virtual void Exit() {}
    // New bases, and the drift of the values up to the level time in seconds.
    virtual void Tick(float Time);

protected:
    ~FGlobalRandoms() = default;
};
extern FGlobalRandoms* GRandoms;
