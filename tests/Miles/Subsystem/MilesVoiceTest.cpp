// Voices as the update gives them their sound: a keypoint's level through the level's ambient
// bus, the 3-D sample of an open provider (volume, pan, rate, start offset of a stereo sound),
// and every sound registered when the listener viewport changes.
#include <gtest/gtest.h>

#include <string>

#include "MilesListenerScene.h"
#include "VoMarkerClasses.h"

namespace
{
using FVoiceScene = FListenerScene;

// At the listener the level is 100: a keypoint's sample plays at AmbientBus / 128 of it, any
// other actor's at all of it.
TEST(MilesVoice, AKeypointIsHeardThroughTheAmbientBus)
{
    struct
    {
        bool Keypoint;
        int32_t Bus;
        float Volume;
    } const Cases[] = {{true, 64, 50.f}, {true, 128, 100.f}, {true, 255, 127.f}, {true, 0, 0.f}, {false, 64, 100.f}};
    for (const auto& Case : Cases)
    {
        RunAudio(STEREO_SETTINGS, "Tarvex", [&](FFixtureGame&) {
            FVoiceScene Scene;
            Scene.Info->AmbientBus = Case.Bus;
            AActor* Source = Case.Keypoint ? MakeFixtureObject<AKeypoint>("Mark") : MakeFixtureObject<AActor>("Mark");
            Source->Level = Scene.Info;
            Source->XLevel = Scene.Level;
            USound* Tone = MakeSound("Effects", "Tone", Pcm(1, 16, 44100));
            ASSERT_TRUE(Scene.Audio->PlaySound(Source, Source->GetIndex() * 16 + 2, Tone, Source->Location, 1.f, 1000.f,
                                               1.f, -1.f));
            Scene.Update(0.05);
            FVoice* Voice = Scene.Audio->PlayingChannels[0].Voice;
            ASSERT_NE(Voice, nullptr);
            EXPECT_FLOAT_EQ(ma_sound_get_volume(&Voice->Sample2D->Sample->Sound), Case.Volume / 127.f)
                << Case.Keypoint << " " << Case.Bus;
        });
    }
}

// With the positional provider open a sound plays on its voice's 3-D sample: the volume without
// occlusion, the pan from its position, the rate by its pitch, and a stereo sound's start offset
// counted in its own frames (four bytes each).
TEST(MilesVoice, AnOpenProviderPlaysOnTheVoicesThreeDSample)
{
    RunAudio(STEREO_SETTINGS + "Use3DHardware=True\r\n", "Tarvex", [](FFixtureGame&) {
        FVoiceScene Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        ASSERT_NE(Audio->Provider3D, 0u);
        USound* Stereo = MakeSound("Effects", "Stereo", Pcm(2, 16, 22050 * 4 * 2));
        AActor* Right = Scene.Source("Right", FVector(500, 0, 0));
        Scene.Info->TimeSeconds = 4.0;
        Scene.Update(0.0);
        ASSERT_TRUE(Audio->PlaySound(Right, Right->GetIndex() * 16 + 2, Stereo, Right->Location, 1.f, 1000.f, 1.5f,
                                     3.5f));
        Scene.Update(0.0);
        const FPlayingChannel& Channel = Audio->PlayingChannels[0];
        ASSERT_NE(Channel.Voice, nullptr);
        EXPECT_EQ(Channel.Is3D, 1);
        FLowSample* Sample = Channel.Voice->Sample3D;
        EXPECT_EQ(Channel.Voice->Sample2D, nullptr);
        ma_uint64 Cursor = 0;
        ASSERT_EQ(ma_sound_get_cursor_in_pcm_frames(&Sample->Sound, &Cursor), MA_SUCCESS);
        EXPECT_EQ(Cursor, 11025u) << "0.5 s into a stereo sound";
        // Half the radius away: level 50 at full SFX volume.
        EXPECT_FLOAT_EQ(ma_sound_get_volume(&Sample->Sound), 50.f / 127.f);
        EXPECT_EQ(Sample->PlaybackRate, static_cast<uint32_t>(1.5f * 22050));
        // Straight to the right: atan2(x, 0) x 111.125 / 63 pi, within -1 ... 1.
        EXPECT_NEAR(ma_sound_get_pan(&Sample->Sound), 0.8819, 1e-3);
        Audio->StopChannel(0);
        EXPECT_EQ(Audio->Voices[0].Free, 1);
        EXPECT_NE(Audio->Voices[0].Sample3D, nullptr) << "the voice keeps its 3-D sample";
    });
}

// A new listener viewport stops everything and registers every sound that exists, once.
TEST(MilesVoice, ANewViewportRegistersEverySoundOnce)
{
    RunAudio(STEREO_SETTINGS, "Tarvex", [](FFixtureGame&) {
        FVoiceScene Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        USound* Tone = MakeSound("Effects", "Tone", Pcm(1, 16, 4410));
        USound* Hum = MakeSound("Effects", "Hum", Pcm(1, 16, 4410));
        EXPECT_EQ(Tone->Handle, nullptr);
        AActor* Near = Scene.Source("Near", FVector(10, 0, 0));
        ASSERT_TRUE(Audio->PlaySound(Near, Near->GetIndex() * 16 + 2, Tone, Near->Location, 1.f, 1000.f, 1.f, -1.f));
        Scene.Update(0.05);
        ASSERT_NE(Audio->PlayingChannels[0].Voice, nullptr);
        Audio->SetViewport(nullptr);
        EXPECT_EQ(Audio->PlayingChannels[0].Id, 0) << "stopped";
        Audio->SetViewport(Scene.Viewport);
        ASSERT_NE(Hum->Handle, nullptr);
        FSampleRecord* HumRecord = Hum->Handle;
        const int32_t Records = Audio->Samples.Num();
        Audio->SetViewport(Scene.Viewport);
        EXPECT_EQ(Hum->Handle, HumRecord);
        EXPECT_EQ(Audio->Samples.Num(), Records) << "the same viewport registers nothing again";
        for (int32_t i = 0; i < Audio->Samples.Num(); i++)
            EXPECT_EQ(Audio->Samples(i)->PlayData, nullptr) << "every played form released";
    });
}
}
