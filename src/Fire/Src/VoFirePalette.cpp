// The default palette ramp.
#include "VoFirePalette.h"

namespace
{
struct FRampRun
{
    int32_t Start[3];
    int32_t Rise[3]; // over 64 entries
};

// Each run starts where the one before ended, so the ramp has no jump.
constexpr FRampRun RampRuns[4] = {
    {{0, 0, 0}, {59, 67, 100}},
    {{59, 67, 100}, {55, 60, 97}},
    {{114, 127, 197}, {64, 60, 33}},
    {{178, 187, 230}, {78, 69, 26}},
};
}

void FillDefaultRamp(UPalette& Palette)
{
    for (int32_t Run = 0; Run < 4; Run++)
    {
        for (int32_t i = 0; i < 64; i++)
        {
            FColor& Color = Palette.Colors(Run * 64 + i);
            const FRampRun& Ramp = RampRuns[Run];
            Color.R = static_cast<uint8_t>(Ramp.Start[0] + Ramp.Rise[0] * i / 64);
            Color.G = static_cast<uint8_t>(Ramp.Start[1] + Ramp.Rise[1] * i / 64);
            Color.B = static_cast<uint8_t>(Ramp.Start[2] + Ramp.Rise[2] * i / 64);
        }
    }
}
