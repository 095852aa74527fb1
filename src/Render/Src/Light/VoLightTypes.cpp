// Light types: how a light's brightness changes over time (off, steady, pulsing, blinking,
// flickering, strobing, or taken from its skin's palette), and the renderer's operation that
// gives a light's colour and brightness for the current moment.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Light/VoLight.h"
#include "State/VoRandoms.h"
#include "VoActor.h"
#include "VoClass.h"
#include "VoOutputDevice.h"
#include "VoRender.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

namespace
{
using FLightTypeRoutine = void (*)(AActor& Light, float& Brightness, FPlane& Color);

double LightTime(const AActor& Light)
{
    return Light.Level->TimeSeconds;
}

// The pulse angle of types 2 and 7 and, with the divisor LightPeriod + 1, the blink count of 3.
int32_t PulseAngle(const AActor& Light, double Divisor)
{
    return appTrunc(LightTime(Light) * 35.0 * 65536.0 / Divisor + 256.0 * Light.LightPhase);
}

void LightTypeOff(AActor&, float& Brightness, FPlane&)
{
    Brightness = 0.0f;
}

void LightTypeSteady(AActor&, float&, FPlane&)
{
}

void LightTypePulse(AActor& Light, float& Brightness, FPlane&)
{
    const int32_t k = PulseAngle(Light, std::max<int32_t>(1, Light.LightPeriod));
    Brightness *= 0.6f + 0.39f * GMath.SinTab(k);
}

void LightTypeBlink(AActor& Light, float& Brightness, FPlane&)
{
    if (PulseAngle(Light, Light.LightPeriod + 1.0) & 1)
        Brightness = 0.0f;
}

// The light's object index picks its entry, so that a run gives the same frames every time.
void LightTypeFlicker(AActor& Light, float& Brightness, FPlane&)
{
    const float x = GRandomBases[Light.GetIndex() & 0xFF];
    Brightness = x < 0.5f ? 0.0f : Brightness * x;
}

// One toggle for every strobing light, flipped by each new time.
struct FStrobe
{
    double LastTime = 0.0;
    int32_t Toggle = 0;
};
FStrobe GStrobe;

void LightTypeStrobe(AActor& Light, float& Brightness, FPlane&)
{
    const double T = LightTime(Light);
    if (!(T == GStrobe.LastTime))
    {
        GStrobe.Toggle ^= 1;
        GStrobe.LastTime = T;
    }
    if (GStrobe.Toggle)
        Brightness = 0.0f;
}

void LightTypeSubtlePulse(AActor& Light, float& Brightness, FPlane&)
{
    const int32_t k = PulseAngle(Light, std::max<int32_t>(1, Light.LightPeriod));
    Brightness *= 0.9f + 0.09f * GMath.SinTab(k);
}

// The palette of the light's skin, or null when it has none.
const UPalette* SkinPalette(const AActor& Light)
{
    return Light.Skin && Light.Skin->Palette && Light.Skin->Palette->Colors.Num() >= 256 ? Light.Skin->Palette
                                                                                         : nullptr;
}

float PaletteBrightness(const FColor& Entry)
{
    return static_cast<float>((2 * Entry.R + 3 * Entry.G + Entry.B) / 1536.0) * 2.8f;
}

// The LifeSpan of the light class's default object, a block of values at the class's offsets.
float DefaultLifeSpan(const AActor& Light)
{
    UClass* Class = Light.GetClass();
    check(Class->Defaults.Num());
    const size_t Offset = reinterpret_cast<const uint8_t*>(&Light.LifeSpan) - reinterpret_cast<const uint8_t*>(&Light);
    float Life = 0.0f;
    std::memcpy(&Life, Class->Defaults.GetData() + Offset, sizeof(Life));
    return Life;
}

// Life: the entry by the part of its life the light has used; a class default of no life at all
// counts as none used.
void LightTypeTexturePaletteLife(AActor& Light, float& Brightness, FPlane& Color)
{
    const UPalette* Palette = SkinPalette(Light);
    if (!Palette)
        return;
    const float DefaultLife = DefaultLifeSpan(Light);
    const float x = DefaultLife != 0.0f ? std::clamp(1.0f - Light.LifeSpan / DefaultLife, 0.0f, 1.0f) : 0.0f;
    const FColor& Entry = Palette->Colors(RoundDown(x * 255.0f));
    Color = FPlane(FVector(Entry.R, Entry.G, Entry.B).SafeNormal(), 0.0f);
    Brightness *= PaletteBrightness(Entry);
}

// Cycle: the entry by time, never the last one; a black entry gives no light.
void LightTypeTexturePaletteCycle(AActor& Light, float& Brightness, FPlane& Color)
{
    const UPalette* Palette = SkinPalette(Light);
    if (!Palette)
        return;
    const float Cycle = static_cast<float>(LightTime(Light)) * 35.0f /
                            static_cast<float>(std::max<int32_t>(1, Light.LightPeriod)) +
                        Light.LightPhase;
    const int32_t Index = static_cast<int32_t>(static_cast<uint32_t>(appTrunc(Cycle * 256.0f)) % 256 % 255);
    const FColor& Entry = Palette->Colors(Index);
    const double Length = std::sqrt(double(Entry.R) * Entry.R + double(Entry.G) * Entry.G + double(Entry.B) * Entry.B);
    if (Length == 0.0)
    {
        Color = FPlane();
        Brightness = 0.0f;
        return;
    }
    const double Scale = 1.0 / Length;
    Color = FPlane(static_cast<float>(Entry.R * Scale), static_cast<float>(Entry.G * Scale),
                   static_cast<float>(Entry.B * Scale), 0.0f);
    Brightness *= PaletteBrightness(Entry);
}

constexpr FLightTypeRoutine LightTypeTable[] = {
    LightTypeOff,     LightTypeSteady, LightTypePulse,       LightTypeBlink,
    LightTypeFlicker, LightTypeStrobe, LightTypeSteady,      LightTypeSubtlePulse,
    LightTypeTexturePaletteLife,       LightTypeTexturePaletteCycle,
};
}

void URender::LightTypeBrightness(UBOOL Animate, AActor* Light, float& Brightness, FPlane& Color)
{
    const uint8_t Type = Animate ? Light->LightType : 1;
    Color = MakeHueSatColor(Light->LightHue, Light->LightSaturation, 255);
    if (Type < std::size(LightTypeTable))
        LightTypeTable[Type](*Light, Brightness, Color);
    Brightness = Brightness < 0.0f ? 0.0f : Brightness >= 1.0f ? 1.0f : Brightness;
}
