// The ambient sound of a light follows the light's brightness: each frame's volume is what the
// renderer's light function makes of it, animated only while the view shows lights changing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "MilesListenerScene.h"
#include "VoRender.h"

namespace
{
// Plays a humming lamp through the audio subsystem and compares its channel's volume, frame by
// frame, with the renderer's own brightness function. FLampScene gives the engine a renderer and
// builds the lamp, LampVolume reads what the subsystem chose, and Expected works out the same
// figure separately. Both depend on the level's time, so each frame runs Update, then the
// comparison, and only then moves the clock. The whole sequence runs once with animated lights and
// once without.
constexpr int32_t SHOW_AnimateLights = 0x800;
constexpr double FRAME_SECONDS = 0.13;
constexpr int32_t FRAMES = 6;

struct FLampScene : FListenerScene
{
    URender* Render = nullptr;
    AActor* Lamp = Source("Lamp", FVector(100, 0, 0));

    FLampScene()
    {
        UObject::FindOrCreatePackage(nullptr, GRenderPackage);
        Render = MakeFixtureObject<URender>("Render");
        Render->Init(nullptr);
        Engine.Object->Render = Render;
        Lamp->AmbientSound = MakeSound("Effects", "Hum", Pcm(1, 16, 44100));
        Lamp->SoundVolume = 100;
        Lamp->SoundRadius = 10;
        Lamp->SoundPitch = 64;
        Lamp->LightType = 2; // pulsing
        Lamp->LightBrightness = 200;
        Lamp->LightPeriod = 40;
        Lamp->LightPhase = 0;
        Level->Actors.AddItem(Lamp);
    }

    float LampVolume() const
    {
        // The lamp's channel is recognised by its id, the actor's index times 16 plus 8. A missing
        // channel is reported with ADD_FAILURE, because gtest's ASSERT macros cannot be used in a
        // function that returns a value.
        for (const FPlayingChannel& Channel : Audio->PlayingChannels)
            if (Channel.Id == Lamp->GetIndex() * 16 + 8)
                return Channel.Volume;
        ADD_FAILURE() << "the lamp's ambient sound does not play";
        return -1.f;
    }

    // What the light function makes of the lamp's volume at this moment.
    float Expected(UBOOL Animate)
    {
        // The unanimated volume: 2 * 100 / 255 * 200 / 255 is about 0.615 times AmbientFactor.
        // LightTypeBrightness then changes Volume in place; Color is only there to receive its
        // other result.
        float Volume = 2.f * Lamp->SoundVolume * Audio->AmbientFactor / 255.f * Lamp->LightBrightness / 255.f;
        FPlane Color;
        Render->LightTypeBrightness(Animate, Lamp, Volume, Color);
        return Volume;
    }
};
}

TEST(MilesAmbientLight, APulsingLightsSoundFollowsTheLightFunction)
{
    struct FCase
    {
        const char* What;
        int32_t ShowFlags;
        bool Pulses;
    };
    const FCase Cases[] = {
        {"lights animated", REAL_TIME_FLAGS, true},
        {"lights held still", REAL_TIME_FLAGS & ~SHOW_AnimateLights, false},
    };
    for (const FCase& Case : Cases)
    {
        RunAudio(STEREO_SETTINGS + "UseReverb=True\r\n", "Tarvex", [&](FFixtureGame&) {
            FLampScene Scene;
            Scene.Player->ShowFlags = Case.ShowFlags;
            std::vector<float> Heard;
            for (int32_t Frame = 0; Frame < FRAMES; Frame++)
            {
                Scene.Audio->Update(FPointRegion(), Scene.Listener);
                const float Volume = Scene.LampVolume();
                EXPECT_FLOAT_EQ(Volume, Scene.Expected(Case.ShowFlags & SHOW_AnimateLights ? 1 : 0))
                    << Case.What << ", frame " << Frame;
                Heard.push_back(Volume);
                Scene.Info->TimeSeconds += FRAME_SECONDS;
            }
            const auto [Low, High] = std::minmax_element(Heard.begin(), Heard.end());
            // With lights held still the six volumes should not spread at all, so 0.05 separates a
            // real pulse from rounding.
            EXPECT_EQ(*High - *Low > 0.05f, Case.Pulses) << Case.What;
        });
    }
}
