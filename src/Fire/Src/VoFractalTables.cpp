// The shared tables and the random source of the procedural textures.
#include "VoFractalTables.h"

#include <algorithm>
#include <cmath>

#include "VoText.h"

FFractalTables GFractal{};

void BuildFractalTables()
{
    for (int32_t i = 0; i < 256; i++)
    {
        // The angle in single precision as the tables were first made; the sine and the
        // scaling in double, rounded half to even.
        const float Angle = static_cast<float>(i) * 0.00390625f * 6.2831855f;
        const float Sine = static_cast<float>(std::sin(static_cast<double>(Angle)));
        const uint8_t Value = static_cast<uint8_t>(std::nearbyint(Sine * 127.5 + 127.44999694824219));
        GFractal.SinTab[i] = Value;
        GFractal.SinTabSigned[i] = static_cast<int8_t>(Value - 128);
        GFractal.SinTabBright[i] = static_cast<uint8_t>(std::min(Value + 32, 255));
    }
    for (uint8_t& Entry : GFractal.RandTab)
        Entry = static_cast<uint8_t>(appRand());
    GFractal.RandPosition = 0;
    GFractal.Built = true;
}

void InitFractalTables()
{
    if (!GFractal.Built)
        BuildFractalTables();
}

uint8_t FractalRand()
{
    const uint32_t Position = GFractal.RandPosition;
    const uint32_t Source = (Position - 128) & 0xFC;
    const uint32_t Next = (Position + 4) & 0xFC;
    GFractal.RandPosition = Next;
    for (uint32_t k = 0; k < 4; k++)
        GFractal.RandTab[Next + k] ^= GFractal.RandTab[Source + k];
    return GFractal.RandTab[Source];
}
