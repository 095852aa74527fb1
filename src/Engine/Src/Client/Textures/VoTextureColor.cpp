// The colour helpers that the renderer, the devices and the procedural textures share.
#include <algorithm>
#include <cmath>

#include "VoTexture.h"

FPlane MakeHueSatColor(uint8_t Hue, uint8_t Saturation, uint8_t Brightness)
{
    const float Bright = static_cast<float>(Brightness * 1.4 / 255.0);
    const float Level = std::clamp(static_cast<float>(0.7 / (std::sqrt(Bright) + 0.01) * Bright), 0.0f, 1.0f);
    float Ramp[3];
    if (Hue <= 85)
    {
        Ramp[0] = (85 - Hue) / 85.0f;
        Ramp[1] = Hue / 85.0f;
        Ramp[2] = 0.0f;
    }
    else if (Hue <= 170)
    {
        Ramp[0] = 0.0f;
        Ramp[1] = (170 - Hue) / 85.0f;
        Ramp[2] = (Hue - 85) / 85.0f;
    }
    else
    {
        Ramp[0] = (Hue - 170) / 85.0f;
        Ramp[1] = 0.0f;
        Ramp[2] = (255 - Hue) / 84.0f; // the blue ramp reaches 1 at hue 171
    }
    const float Sat = Saturation / 255.0f;
    for (float& Channel : Ramp)
        Channel = ((1.0f - Channel) * Sat + Channel) * Level;
    return FPlane(Ramp[0], Ramp[1], Ramp[2], 0.0f);
}

FColor& MakeColorFromPlane(FColor& Out, const FPlane& Plane)
{
    const auto ToByte = [](float Value) {
        const float Scaled = Value * 256.0f;
        // Nearest, halves to even (the default rounding mode), then
        // held to a byte (NaN counts as 0).
        const double Rounded = std::nearbyint(static_cast<double>(Scaled) - 0.5);
        if (!(Rounded > 0.0))
            return uint8_t(0);
        return static_cast<uint8_t>(std::min(Rounded, 255.0));
    };
    Out = FColor(ToByte(Plane.X), ToByte(Plane.Y), ToByte(Plane.Z), ToByte(Plane.W));
    return Out;
}
