// Light types through the renderer's LightTypeBrightness: one table of lights, times and the
// brightness each gives, and the palette types on a skin of the test's own.
#include <cmath>
#include <cstring>

#include "LightTestSupport.h"
#include "State/VoRandoms.h"
#include "VoMath.h"

namespace
{
// One row of the table: the light's settings, the level time and the animate flag go in, and
// Expected is compared with what Brightness returns.
struct FTypeCase
{
    const char* What;
    uint8_t Type;
    uint8_t Period;
    uint8_t Phase;
    float Time;
    UBOOL Animate;
    float Expected; // the brightness from 0.5
};

// The call changes b in place, so each call starts again from 0.5 and results can be compared.
// Kept only takes the colour when the caller passes no Color.
float Brightness(URender& Render, ALight& Light, UBOOL Animate, FPlane* Color = nullptr)
{
    float b = 0.5f;
    FPlane Kept;
    Render.LightTypeBrightness(Animate, &Light, b, Color ? *Color : Kept);
    return b;
}

// The expected wave, reckoned apart from the renderer. The angle grows by 65536 each Divisor / 35
// seconds, and a phase step adds 256. For T = 0.3, Divisor = 50 and Phase = 0 it is 10.5 x 65536 /
// 50 = 13762.56, cut to 13762 by the cast. The leading 0.5 is the brightness that Brightness
// starts from.
double Pulse(double T, int32_t Divisor, int32_t Phase, double Base, double Depth)
{
    return 0.5f * static_cast<float>(Base + Depth * GMath.SinTab(static_cast<int32_t>(T * 35 * 65536 / Divisor + 256.0 * Phase)));
}

// All 256 entries are alike, so the result does not depend on which one is picked. A test that
// cares about the pick overwrites a single entry afterwards.
UTexture* PaletteSkin(const FColor& Every)
{
    UPalette* Palette = MakeFixtureObject<UPalette>("SkinPalette");
    for (int32_t i = 0; i < 256; i++)
        Palette->Colors.AddItem(Every);
    UTexture* Skin = MakeFixtureObject<UTexture>("Skin");
    Skin->Palette = Palette;
    return Skin;
}
}

RENDER_TEST(LightTypes, EachTypeGivesItsBrightness)
{
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light");
    // The odd blink time is 3.5 counts of 1 / (35 x 65536) second, which cuts to 3. The half keeps
    // float rounding from tipping it to a neighbouring count. The pulse of period 0 is held to a
    // divisor of 1.
    const FTypeCase Cases[] = {
        {"off", 0, 0, 0, 1.0f, 1, 0.0f},
        {"steady", 1, 0, 0, 1.0f, 1, 0.5f},
        {"pulse, not animated", 2, 10, 0, 0.3f, 0, 0.5f},
        {"pulse, period 0 as 1", 2, 0, 3, 0.3f, 1, static_cast<float>(Pulse(0.3f, 1, 3, 0.6f, 0.39f))},
        {"pulse", 2, 50, 0, 0.3f, 1, static_cast<float>(Pulse(0.3f, 50, 0, 0.6f, 0.39f))},
        {"blink, period 0: odd count", 3, 0, 0, 1.0f / 35.0f / 65536.0f * 3.5f, 1, 0.0f},
        {"blink, period 0: even count", 3, 0, 0, 0.0f, 1, 0.5f},
        {"steady again", 6, 0, 0, 1.0f, 1, 0.5f},
        {"subtle pulse", 7, 20, 9, 2.5f, 1, static_cast<float>(Pulse(2.5f, 20, 9, 0.9f, 0.09f))},
        {"a type past the table is steady", 12, 0, 0, 1.0f, 1, 0.5f},
    };
    for (const FTypeCase& Case : Cases)
    {
        Light->LightType = Case.Type;
        Light->LightPeriod = Case.Period;
        Light->LightPhase = Case.Phase;
        Scene.SetTime(Case.Time);
        EXPECT_NEAR(Brightness(*Scene.Scene.Render, *Light, Case.Animate), Case.Expected, 1e-6f) << Case.What;
    }
}

RENDER_TEST(LightTypes, OffIsColouredAndTheResultIsClamped)
{
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light");
    Light->LightType = 0;
    Light->LightHue = 0;
    Light->LightSaturation = 0;
    FPlane Color;
    EXPECT_EQ(Brightness(*Scene.Scene.Render, *Light, 1, &Color), 0.0f);
    const FPlane Expected = MakeHueSatColor(0, 0, 255);
    EXPECT_EQ(Color.X, Expected.X);
    EXPECT_GT(Color.X + Color.Y + Color.Z, 0.0f) << "a dark light keeps its colour";
    Light->LightType = 1;
    // A steady light passes b through, as the table's 0.5 shows, so inputs outside 0 to 1 show the
    // clamp alone.
    float b = 3.0f;
    Scene.Scene.Render->LightTypeBrightness(1, Light, b, Color);
    EXPECT_EQ(b, 1.0f);
    b = -2.0f;
    Scene.Scene.Render->LightTypeBrightness(1, Light, b, Color);
    EXPECT_EQ(b, 0.0f);
}

RENDER_TEST(LightTypes, FlickerReadsTheRandomEntryOfTheLightsIndex)
{
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light");
    Light->LightType = 4;
    // The mask keeps the entry within 0 to 255 whatever the object's index.
    const int32_t Entry = Light->GetIndex() & 0xFF;
    GRandomBases[Entry] = 0.75f;
    EXPECT_FLOAT_EQ(Brightness(*Scene.Scene.Render, *Light, 1), 0.375f);
    // Scaling alone would give 0.125, so the zero shows that low entries put the light out. The
    // two values only place the cut-off somewhere between 0.25 and 0.75.
    GRandomBases[Entry] = 0.25f;
    EXPECT_EQ(Brightness(*Scene.Scene.Render, *Light, 1), 0.0f);
}

RENDER_TEST(LightTypes, StrobeHoldsWithinATimeAndFlipsOnANewOne)
{
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light");
    Light->LightType = 5;
    Scene.SetTime(3.0f);
    // The strobe may start lit or dark, so the test compares the two readings and never assumes
    // which comes first.
    const float First = Brightness(*Scene.Scene.Render, *Light, 1);
    EXPECT_EQ(Brightness(*Scene.Scene.Render, *Light, 1), First) << "the same frame";
    Scene.SetTime(3.1f);
    const float Second = Brightness(*Scene.Scene.Render, *Light, 1);
    EXPECT_NE(Second, First);
    EXPECT_TRUE((First == 0.0f && Second == 0.5f) || (First == 0.5f && Second == 0.0f));
}

RENDER_TEST(LightTypes, PaletteTypesTakeColourAndBrightnessFromTheSkin)
{
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light");
    Light->Skin = PaletteSkin(FColor(255, 255, 255, 255));
    for (uint8_t Type : {8, 9})
    {
        Light->LightType = Type;
        FPlane Color;
        float b = 0.5f;
        Scene.Scene.Render->LightTypeBrightness(1, Light, b, Color);
        // White scaled to unit length: 1 / sqrt(3) on each axis.
        EXPECT_NEAR(Color.X, 0.57735f, 1e-5f) << int(Type);
        EXPECT_NEAR(Color.Y, 0.57735f, 1e-5f);
        EXPECT_NEAR(Color.Z, 0.57735f, 1e-5f);
        EXPECT_EQ(b, 1.0f) << "0.5 x 2.79 is clamped";
        // A small start stays under the clamp and shows the factor itself: 2.8 x 1530 / 1536 =
        // 2.789, so 0.1 becomes about 0.279.
        b = 0.1f;
        Scene.Scene.Render->LightTypeBrightness(1, Light, b, Color);
        EXPECT_NEAR(b, 0.1f * 2.8f * (1536.0f / 1536.0f) * (6.0f * 255.0f / 1536.0f), 1e-5f);
    }
}

RENDER_TEST(LightTypes, TheCyclingPaletteNeverUsesItsLastEntryAndBlackIsDark)
{
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light");
    UTexture* Skin = PaletteSkin(FColor(0, 0, 0, 255));
    // Red in the last entry alone, so a single use of it would show in both b and Color.X.
    Skin->Palette->Colors(255) = FColor(255, 0, 0, 255);
    Light->Skin = Skin;
    Light->LightType = 9;
    Light->LightPeriod = 1;
    for (int32_t Step = 0; Step < 600; Step++)
    {
        // Counted in 1 / (35 x 256) second, each step advances by 7. As 7 shares no factor with
        // 255 or 256, 600 steps spread over the whole cycle instead of a few entries.
        Scene.SetTime(Step / 35.0f / 256.0f * 7.0f);
        // Starts non-zero, so the zero checked below must have been written by the call.
        FPlane Color(9, 9, 9, 0);
        float b = 0.5f;
        Scene.Scene.Render->LightTypeBrightness(1, Light, b, Color);
        ASSERT_EQ(b, 0.0f) << "only the last entry is lit, and it is never used: step " << Step;
        ASSERT_EQ(Color.X, 0.0f) << Step;
    }
}

RENDER_TEST(LightTypes, ALifeLightWithoutDefaultLifeStartsAtTheFirstEntry)
{
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light");
    UTexture* Skin = PaletteSkin(FColor(10, 20, 30, 255));
    // Pure green has a Y of exactly 1 at unit length, while the other entries give about 0.53, so
    // Color.Y tells which entry was read.
    Skin->Palette->Colors(0) = FColor(0, 255, 0, 255);
    Light->Skin = Skin;
    Light->LightType = 8;
    Light->LifeSpan = 5.0f;
    // The class defaults are raw bytes laid out like the object, so the field's offset in the
    // light also finds its default.
    const size_t Offset = reinterpret_cast<uint8_t*>(&Light->LifeSpan) - reinterpret_cast<uint8_t*>(Light);
    const float NoLife = 0.0f;
    std::memcpy(Light->GetClass()->Defaults.GetData() + Offset, &NoLife, sizeof(NoLife));
    FPlane Color;
    float b = 0.25f;
    Scene.Scene.Render->LightTypeBrightness(1, Light, b, Color);
    EXPECT_EQ(Color.Y, 1.0f) << "x = 0 picks entry 0";
    EXPECT_TRUE(std::isfinite(b));
}
