// Wave textures: the water's slope shown as diffuse light and a highlight through a bump
// table rebuilt at every load.
#include <algorithm>
#include <cmath>

#include "VoFireClasses.h"

void UWaveTexture::Init(int32_t InUSize, int32_t InVSize)
{
    CheckMemberOffset("WaveTexture", "BumpMapAngle", &BumpMapAngle);
    UWaterTexture::Init(InUSize, InVSize);
    LightAngle = 50;
    BumpMapAngle = 170;
    HighlightStrength = 180;
    HighlightWidth = 32;
    MakePalette(true);
}

void UWaveTexture::PostLoad()
{
    UWaterTexture::PostLoad();
    AdoptPalette();
    BuildBumpTable();
}

void UWaveTexture::BuildBumpTable()
{
    // Angles in units of pi/255, in single precision as the table was first made.
    constexpr double AngleUnit = 0.012319971190548208;
    const auto Light = static_cast<float>(LightAngle * AngleUnit);
    const auto Bump = static_cast<float>(BumpMapAngle * AngleUnit);
    const float Width = HighlightWidth * 0.001953125f;
    const float Strength = RippleStrength / 255.0f;
    for (int32_t i = 0; i < 1024; i++)
    {
        const float Slope = Strength * static_cast<float>(512 - i) / 196.0f;
        // The surface normal's angle, from 0 to pi.
        const auto Normal =
            static_cast<float>(Slope * 1.5707499980926514 / (std::fabs(Slope) + 1.0f) + 1.5707963267948966);
        int32_t Result = static_cast<int32_t>(std::cos(static_cast<double>(Normal - Light)) *
                                              (256 - (HighlightStrength >> 1)));
        const float Off = (2.0f * Normal - Light) - Bump;
        if (Width * Width > Off * Off)
        {
            const float Highlight = (Width - std::fabs(Off)) * static_cast<float>(2 * HighlightStrength) / Width;
            Result += static_cast<int32_t>(Highlight);
        }
        SlopeTable[i] = static_cast<uint8_t>(std::clamp(Result, 0, 255));
    }
}

void UWaveTexture::NextFrame()
{
    if (!HasFrame() || !SourceFields)
        return;
    PaintDrops();
    StepFields();
}
