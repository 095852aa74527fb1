// Playing sounds through the audio subsystem with a listener viewport: which channel a sound
// takes, and the pan, volume and rate that the update gives its voice.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MilesListenerScene.h"

namespace
{
// Update() here hides the base scene's Update(double), so a test using this scene always runs the
// fixed pair of passes and cannot choose its own step.
struct FPlayScene : FListenerScene
{
    USound* Tone = MakeSound("Effects", "Tone", Pcm(1, 16, 44100));

    // Two updates: the first starts the voices, the second gives them their pan.
    void Update()
    {
        Audio->Update(FPointRegion(), Listener);
        // The clock moves once, between the passes, so the first pass of a following call sees the
        // same level time as the last pass of this one.
        Info->TimeSeconds += 0.05;
        Audio->Update(FPointRegion(), Listener);
    }
};

// Packs actor and slot into one id: index 3 with slot 2 gives 3 x 16 + 4 = 52. Doubling the slot
// leaves the lowest bit free for the no-override flag (53), and slots 0 to 7 stay below the next
// actor's ids.
int32_t Slot(AActor* Actor, int32_t Slot)
{
    return Actor->GetIndex() * 16 + Slot * 2;
}

// The steps share one channel table and each relies on what the earlier ones left there, so their
// order matters. No update runs: PlaySound alone fills and empties the channels, and no voice is
// needed.
TEST(MilesPlay, ChannelsGoByActorSlotAndPriority)
{
    RunAudio(STEREO_SETTINGS, "Tarvex", [](FFixtureGame& Game) {
        FPlayScene Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        AActor* Near = Scene.Source("Near", FVector(10, 0, 0));
        USound* Other = MakeSound("Effects", "Other", Pcm(1, 16, 400));
        // The same actor and slot replaces what plays there.
        ASSERT_TRUE(Audio->PlaySound(Near, Slot(Near, 1), Scene.Tone, Near->Location, 1.f, 1000.f, 1.f, -1.f));
        EXPECT_EQ(Audio->PlayingChannels[0].Sound, Scene.Tone) << "the lowest free channel";
        ASSERT_TRUE(Audio->PlaySound(Near, Slot(Near, 1), Other, Near->Location, 1.f, 1000.f, 1.f, -1.f));
        EXPECT_EQ(Audio->PlayingChannels[0].Sound, Other);
        EXPECT_EQ(Audio->PlayingChannels[1].Id, 0);
        // With the no-override bit the slot is kept, and only ShowStats says why.
        ASSERT_TRUE(Audio->PlaySound(Near, Slot(Near, 2) | 1, Scene.Tone, Near->Location, 1.f, 1000.f, 1.f, -1.f));
        // The no-override bit counts on the sound that already holds the slot. This request comes
        // without it and is still turned away.
        EXPECT_FALSE(Audio->PlaySound(Near, Slot(Near, 2), Other, Near->Location, 1.f, 1000.f, 1.f, -1.f));
        EXPECT_FALSE(Game.Run.Logged("WARNING: Near Cannot play sound Other using slot 2, because it was blocked by Tone"));
        // The log has to be checked for the missing warning before this switch is set, because the
        // same refused call writes it afterwards.
        Audio->ShowStats = 1;
        EXPECT_FALSE(Audio->PlaySound(Near, Slot(Near, 2), Other, Near->Location, 1.f, 1000.f, 1.f, -1.f));
        EXPECT_TRUE(Game.Run.Logged("WARNING: Near Cannot play sound Other using slot 2, because it was blocked by Tone"));
        // Slot 0 takes unique ids.
        ASSERT_TRUE(Audio->PlaySound(Near, Near->GetIndex() * 16, Other, Near->Location, 1.f, 1000.f, 1.f, -1.f));
        // The repeated id would replace the first sound in any other slot. Here both keep a
        // channel, with ids going down in steps of 16, away from the ids made from actor indices.
        ASSERT_TRUE(Audio->PlaySound(Near, Near->GetIndex() * 16, Other, Near->Location, 1.f, 1000.f, 1.f, -1.f));
        EXPECT_EQ(Audio->PlayingChannels[2].Id, -16);
        EXPECT_EQ(Audio->PlayingChannels[3].Id, -32);
        // The all-bits sound only silences the slot.
        USound* AllBits = reinterpret_cast<USound*>(~uintptr_t(0));
        // The call reports success although nothing new starts. The pointer is only a marker and
        // refers to no object.
        EXPECT_TRUE(Audio->PlaySound(Near, Slot(Near, 1), AllBits, Near->Location, 1.f, 1000.f, 1.f, -1.f));
        EXPECT_EQ(Audio->PlayingChannels[0].Id, 0);
        // Every channel busy above the new sound's priority refuses it; one at or below gives way.
        for (int32_t i = 0; i < 16; i++)
        {
            AActor* Loud = Scene.Source(("Loud" + std::to_string(i)).c_str(), FVector(0, 0, 0));
            // Results are not checked, since the loop only has to use up the free channels. Volume
            // 2 at the listener's own place ranks these sounds above Far's, which has volume 0.5
            // at 900 of a radius of 1000.
            Audio->PlaySound(Loud, Slot(Loud, 3), Scene.Tone, Loud->Location, 2.f, 1000.f, 1.f, -1.f);
        }
        AActor* Far = Scene.Source("Far", FVector(900, 0, 0));
        EXPECT_FALSE(Audio->PlaySound(Far, Slot(Far, 3), Other, Far->Location, 0.5f, 1000.f, 1.f, -1.f));
        EXPECT_TRUE(Game.Run.Logged("WARNING: Far Cannot play sound Other using slot 3, because there are no free channels"));
        // Far was refused a moment ago with the same arguments, so lowering these two priorities
        // is the only thing that can let it in. Both get the same value to force a tie.
        Audio->PlayingChannels[5].Priority = 0.01f;
        Audio->PlayingChannels[9].Priority = 0.01f;
        EXPECT_TRUE(Audio->PlaySound(Far, Slot(Far, 3), Other, Far->Location, 0.5f, 1000.f, 1.f, -1.f));
        EXPECT_EQ(Audio->PlayingChannels[5].Actor, Far) << "the lowest index among equals";
    });
}

// Each refusal has to have a single cause, so whatever caused the previous one is undone before
// the next call. The closing loop shows that no refused sound left an id behind.
TEST(MilesPlay, RefusalsNeedNoChannel)
{
    RunAudio(STEREO_SETTINGS, "Tarvex", [](FFixtureGame& Game) {
        FPlayScene Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        AActor* Near = Scene.Source("Near", FVector(10, 0, 0));
        // A stored radius of 0 (a saved game) is refused with a warning, never asserted.
        EXPECT_FALSE(Audio->PlaySound(Near, Slot(Near, 1), Scene.Tone, Near->Location, 1.f, 0.f, 1.f, -1.f));
        EXPECT_TRUE(Game.Run.Logged("Miles: Near cannot play sound Tone with radius 0"));
        Scene.Engine.Object->FastForward = 1;
        // The radius is now valid and the actor is only 10 away, which leaves fast forward as the
        // reason for the refusal.
        EXPECT_FALSE(Audio->PlaySound(Near, Slot(Near, 1), Scene.Tone, Near->Location, 1.f, 100.f, 1.f, -1.f));
        Scene.Engine.Object->FastForward = 0;
        Audio->SetViewport(nullptr);
        EXPECT_FALSE(Audio->PlaySound(Near, Slot(Near, 1), Scene.Tone, Near->Location, 1.f, 100.f, 1.f, -1.f));
        for (const FPlayingChannel& Channel : Audio->PlayingChannels)
            EXPECT_EQ(Channel.Id, 0);
    });
}

struct FPanCase
{
    const char* What;
    FVector Location;
    // Appended to STEREO_SETTINGS, so a case names only the lines it adds, each with its own line
    // end.
    const char* Settings;
    int32_t Pan;
};

TEST(MilesPlay, PanFollowsThePlaceOfTheSound)
{
    // The expected pans are exact whole numbers. Right and left are not mirror images around 63
    // (55 above, 56 below), and switching stereo off gives 64 where a centred stereo sound gives
    // 63.
    const FPanCase Cases[] = {
        {"at the listener", FVector(0, 0, 0), "", 63},
        {"right, beyond a tenth of the radius", FVector(500, 0, 0), "", 118},
        {"left", FVector(-500, 0, 0), "", 7},
        {"behind with surround", FVector(0, 0, -500), "UseSurround=True\r\n", 192},
        {"behind without surround", FVector(0, 0, -500), "", 63},
        {"without stereo", FVector(500, 0, 0), "UseStereo=False\r\n", 64},
    };
    for (const FPanCase& Case : Cases)
    {
        // Settings are handed over when the audio run starts, so each case needs a run and scene
        // of its own.
        RunAudio(STEREO_SETTINGS + Case.Settings, "Tarvex", [&](FFixtureGame&) {
            FPlayScene Scene;
            AActor* Where = Scene.Source("Where", Case.Location);
            ASSERT_TRUE(Scene.Audio->PlaySound(Where, Slot(Where, 1), Scene.Tone, Where->Location, 1.f, 1000.f, 1.f,
                                               -1.f));
            Scene.Update();
            // A failed ASSERT leaves only this lambda, so the remaining cases still run. It also
            // guards the dereference below.
            ASSERT_NE(Scene.Audio->PlayingChannels[0].Voice, nullptr) << Case.What;
            EXPECT_EQ(Scene.Audio->PlayingChannels[0].Voice->Pan, Case.Pan) << Case.What;
        });
    }
}

TEST(MilesPlay, DopplerAndVolumesReachTheVoice)
{
    RunAudio(STEREO_SETTINGS + "SpeechVolume=128\r\n", "Tarvex", [](FFixtureGame&) {
        FPlayScene Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        AActor* Ahead = Scene.Source("Ahead", FVector(0, 0, 200));
        USound* Speech = MakeSound("Dialog", "Hello", Pcm(1, 16, 44100));
        AActor* Speaker = Scene.Source("Speaker", FVector(0, 0, 0));
        ASSERT_TRUE(Audio->PlaySound(Ahead, Slot(Ahead, 1), Scene.Tone, Ahead->Location, 1.f, 1000.f, 1.f, -1.f));
        ASSERT_TRUE(Audio->PlaySound(Speaker, Slot(Speaker, 1), Speech, Speaker->Location, 1.f, 1000.f, 1.f, -1.f));
        struct
        {
            float ListenerSpeed; // towards the sound ahead
            // The factors fit 1 + speed / 9000, held between 0.5 and 2: 4500 gives 1.5, while
            // 30000 would give 4.33 and is cut to 2.
            float Doppler;
        } const Cases[] = {{4500.f, 1.5f}, {-4500.f, 0.5f}, {30000.f, 2.f}, {-30000.f, 0.5f}, {0.f, 1.f}};
        for (const auto& Case : Cases)
        {
            // The sound lies ahead on Z, so a positive Z speed approaches it. The same voice
            // serves every case, and the last one shows that its rate returns to normal.
            Scene.Player->Velocity = FVector(0, 0, Case.ListenerSpeed);
            Scene.Update();
            FLowSample* Sample = Audio->PlayingChannels[0].Voice->Sample2D->Sample;
            // For 1.5 this is 1.5 x 22050 = 33075.
            EXPECT_EQ(Sample->PlaybackRate, static_cast<uint32_t>(Case.Doppler * 22050)) << Case.ListenerSpeed;
        }
        // At 200 of 1000 the tone's level is 80 of 100 at full SFX volume; the speech at the
        // listener is 100 at half the speech volume.
        float Volume = ma_sound_get_volume(&Audio->PlayingChannels[0].Voice->Sample2D->Sample->Sound);
        EXPECT_FLOAT_EQ(Volume, 80.f / 127.f);
        Volume = ma_sound_get_volume(&Audio->PlayingChannels[1].Voice->Sample2D->Sample->Sound);
        // 128 of 255 on a level of 100 is 50.2, which becomes the whole number 50.
        EXPECT_FLOAT_EQ(Volume, 50.f / 127.f);
    });
}

// With reverb on, the ambient channel needs no underwater test of the view target.
TEST(MilesPlay, ADestroyedActorsAmbientChannelStopsAndTheOthersPlayOnDetached)
{
    RunAudio(STEREO_SETTINGS + "UseReverb=True\r\n", "Tarvex", [](FFixtureGame&) {
        FPlayScene Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        AActor* Source = Scene.Source("Source", FVector(10, 0, 0));
        Source->AmbientSound = Scene.Tone;
        // Gives a hearing distance of (255 + 1) x 25 = 6400, so at 10 away the updates have no
        // reason to stop the ambient channel before StopSound does.
        Source->SoundRadius = 255;
        ASSERT_TRUE(Audio->PlaySound(Source, Slot(Source, 1), Scene.Tone, Source->Location, 1.f, 1000.f, 1.f, -1.f));
        ASSERT_TRUE(Audio->PlaySound(Source, Slot(Source, 4), Scene.Tone, Source->Location, 1.f, 1000.f, 1.f, -1.f));
        Scene.Update();
        EXPECT_NE(Audio->PlayingChannels[1].Voice, nullptr);
        EXPECT_EQ(Scene.Level->SoundRecords.Num(), 1) << "the voice's record, the ambient slot keeps none";
        Audio->StopSound(Source);
        // The channel lets go of its actor but keeps its id, so the sound goes on without
        // referring to an object that is being destroyed.
        EXPECT_EQ(Audio->PlayingChannels[0].Actor, nullptr);
        EXPECT_NE(Audio->PlayingChannels[0].Id, 0) << "plays on where it was";
        EXPECT_EQ(Audio->PlayingChannels[1].Id, 0);
        // The record goes away together with the actor, even though the detached sound still holds
        // its channel.
        EXPECT_EQ(Scene.Level->SoundRecords.Num(), 0);
    });
}
}
