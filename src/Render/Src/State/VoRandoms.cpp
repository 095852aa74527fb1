// The random tables' tick: every 1/35 s gives sixteen entries of GRandomValues a new target and
// moves the others a sixteenth of the way to theirs; a jump of 16 ticks or more, or a clock that
// went back, starts the values afresh.
#include "State/VoRandoms.h"

#include <algorithm>

#include "VoText.h"

float GRandomBases[NUM_RANDOMS];
float GRandomValues[NUM_RANDOMS];
float GRandomSteps[NUM_RANDOMS];
uint32_t GRandomStamp = 0;

namespace
{
constexpr int32_t TICKS_PER_SECOND = 35;
constexpr int32_t DRIFT_TICKS = 16;

class FRandomsInstance final : public FGlobalRandoms
{
};
FRandomsInstance GRandomsInstance;

void Retarget(uint32_t From, uint32_t To)
{
    for (uint32_t j = From; j != To; j = (j + 1) % NUM_RANDOMS)
        GRandomSteps[j] = (GRandomBases[j] - GRandomValues[j]) / DRIFT_TICKS;
}

// From..To modulo the table, all of it when the two meet.
void Drift(uint32_t From, uint32_t To, int32_t Ticks)
{
    uint32_t j = From;
    do
    {
        GRandomValues[j] += Ticks * GRandomSteps[j];
        j = (j + 1) % NUM_RANDOMS;
    } while (j != To);
}

void Restart()
{
    for (int32_t i = 0; i < NUM_RANDOMS; i++)
    {
        const float r = appRandFloat();
        GRandomValues[i] = r;
        GRandomSteps[i] = (GRandomBases[i] - r) / DRIFT_TICKS;
    }
}
}

FGlobalRandoms* GRandoms = &GRandomsInstance;

void FGlobalRandoms::Tick(float Time)
{
    for (float& Base : GRandomBases)
        Base = appRandFloat();
    const uint32_t Stamp = static_cast<uint32_t>(appTrunc(Time * TICKS_PER_SECOND));
    const int32_t Ticks = static_cast<int32_t>(Stamp - GRandomStamp);
    if (Ticks >= 0 && Ticks < DRIFT_TICKS && GRandomStamp != 0)
    {
        const uint32_t Now = (Stamp & 15) * 16, Last = (GRandomStamp & 15) * 16;
        Retarget(Last, Now);
        Drift(Now, Last, Ticks);
    }
    else
        Restart();
    for (float& Value : GRandomValues)
        Value = std::clamp(Value, 0.0f, 1.0f);
    GRandomStamp = Stamp;
}
