// Sounds of actors rendered through the subsystem into the engine without a device, each output
// channel's RMS measured with numpy beside the same tone played straight through the layer at
// the volume and pan the positioning rules give; ambient sounds near the listener, and pausing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../MilesTestSupport.h"
#include "BspBuilder.h"
#include "MilesListenerScene.h"

namespace
{
constexpr uint32_t MIX_RATE = 48000;

struct FRenderScene : FListenerScene
{
    FSoundFolder Folder;

    void Update()
    {
        Audio->Update(FPointRegion(), Listener);
        Info->TimeSeconds += 0.05;
    }

    // A 3-second 1 kHz tone at 22050 Hz from the sound tool; Bytes are its file's.
    USound* MakeTone(FBytes& Bytes)
    {
        const std::string Path = Folder / "tone.wav";
        SoundTool("tone " + Path + " --rate 22050 --freq 1000 --seconds 3");
        Bytes = ReadBytes(Path);
        return MakeSound("Effects", "Tone", FWaveBytes(Bytes.begin(), Bytes.end()));
    }

    // The RMS of each channel of the next second of the mix.
    std::vector<double> MeasureSecond()
    {
        const std::string Path = Folder / "mix.f32";
        std::vector<float> Out(MIX_RATE * 2);
        ma_uint64 Read = 0;
        EXPECT_EQ(ma_engine_read_pcm_frames(AIL_engine(), Out.data(), MIX_RATE, &Read), MA_SUCCESS);
        WriteBytes(Path, Out.data(), Out.size() * sizeof(float));
        std::vector<double> M = Numbers(SoundTool("measure " + Path + " --rate 48000 --channels 2 --skip 2400"));
        M.resize(2);
        return M;
    }
};

TEST(MilesRender, EachChannelCarriesTheVolumeAndPanOfThePlace)
{
    struct
    {
        const char* What;
        FVector Location;
        int32_t Volume, Pan; // as the positioning rules give them at radius 1000
    } const Cases[] = {
        {"right, half the radius away", FVector(500, 0, 0), 50, 118},
        {"ahead", FVector(0, 0, 200), 80, 63},
        {"left, within a tenth of the radius", FVector(-50, 0, 0), 95, 35},
    };
    for (const auto& Case : Cases)
    {
        RunAudio(STEREO_SETTINGS, "Tarvex", [&](FFixtureGame&) {
            FRenderScene Scene;
            FBytes Bytes;
            USound* Tone = Scene.MakeTone(Bytes);
            AActor* Where = Scene.Source("Where", Case.Location);
            ASSERT_TRUE(Scene.Audio->PlaySound(Where, Where->GetIndex() * 16 + 2, Tone, Where->Location, 1.f, 1000.f,
                                               1.f, -1.f));
            Scene.Update();
            Scene.Update();
            const std::vector<double> Ours = Scene.MeasureSecond();
            Scene.Audio->StopChannel(0);
            FQuickSample* Quick = AIL_quick_load_mem(Bytes.data(), static_cast<uint32_t>(Bytes.size()));
            ASSERT_NE(Quick, nullptr);
            AIL_quick_set_volume(Quick, Case.Volume, Case.Pan);
            AIL_quick_play(Quick, 1);
            const std::vector<double> Straight = Scene.MeasureSecond();
            AIL_quick_unload(Quick);
            for (int32_t Side = 0; Side < 2; Side++)
            {
                if (Straight[Side] < 1e-4)
                    EXPECT_LT(Ours[Side], 1e-4) << Case.What << " side " << Side;
                else
                    EXPECT_NEAR(Ours[Side] / Straight[Side], 1.0, 0.01) << Case.What << " side " << Side;
            }
        });
    }
}

// A wall of the level's room between the listener and the sound takes ObstructionFactor of its
// level away; the same sound with no factor, or in the open, is heard whole. Each case measures
// the sound with its factor beside the same sound at factor 0 in the same place.
TEST(MilesRender, AWallBetweenTakesTheObstructionFactorAway)
{
    struct
    {
        const char* What;
        FVector Location;
        float Factor;
        double Ratio; // of each channel's RMS to the unobstructed one's (levels are whole numbers)
    } const Cases[] = {
        {"behind the wall", FVector(200, 0, 0), 0.5f, 0.5},
        {"behind the wall, a quarter", FVector(200, 30, 0), 0.25f, 0.75},
        {"behind the wall without a factor", FVector(200, 0, 0), 0.f, 1.0},
        {"in the open", FVector(-200, 0, 0), 0.5f, 1.0},
        {"past the wall's end", FVector(200, 200, 0), 0.5f, 1.0},
    };
    for (const auto& Case : Cases)
    {
        RunAudio(STEREO_SETTINGS, "Tarvex", [&](FFixtureGame&) {
            FRenderScene Scene;
            // The box room with a wall standing across the X axis, right of the listener.
            FBspRoom Room = BoxRoom();
            Room.Boxes.push_back({{100, -100, -128}, {140, 100, 128}, 0});
            Scene.Level->Model = MakeFixtureObject<UModel>("Room");
            BuildRoomModel(*Scene.Level->Model, Room);
            FBytes Bytes;
            USound* Tone = Scene.MakeTone(Bytes);
            AActor* Where = Scene.Source("Where", Case.Location);
            auto Measure = [&](float Factor) {
                Where->ObstructionFactor = Factor;
                EXPECT_TRUE(Scene.Audio->PlaySound(Where, Where->GetIndex() * 16 + 2, Tone, Where->Location, 1.f,
                                                   1000.f, 1.f, -1.f));
                Scene.Update();
                Scene.Update();
                const std::vector<double> Rms = Scene.MeasureSecond();
                Scene.Audio->StopChannel(0);
                return Rms;
            };
            const std::vector<double> Obstructed = Measure(Case.Factor);
            const std::vector<double> Whole = Measure(0.f);
            for (int32_t Side = 0; Side < 2; Side++)
            {
                ASSERT_GT(Whole[Side], 1e-3) << Case.What << " side " << Side;
                EXPECT_NEAR(Obstructed[Side] / Whole[Side], Case.Ratio, 0.01) << Case.What << " side " << Side;
            }
        });
    }
}

// Ambient sounds start only in real time, within (SoundRadius + 1) x 25 of the listener, and stop
// (their level is not a fading one) when their actor moves away or the game pauses; a pauser
// pauses every other voice. With reverb on no underwater test of the view target is asked.
TEST(MilesRender, AmbientSoundsStartNearTheListenerAndAPauserPausesEveryVoice)
{
    RunAudio(STEREO_SETTINGS + "UseReverb=True\r\n", "Tarvex", [](FFixtureGame&) {
        FRenderScene Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        USound* Hum = MakeSound("Effects", "Hum", Pcm(1, 16, 44100));
        AActor* Near = Scene.Source("Near", FVector(270, 0, 0));
        AActor* Far = Scene.Source("Far", FVector(280, 0, 0));
        AActor* Bell = Scene.Source("Bell", FVector(0, 0, 100));
        for (AActor* Actor : {Near, Far})
        {
            Actor->AmbientSound = Hum;
            Actor->SoundVolume = 128;
            Actor->SoundRadius = 10; // heard within 275
            Actor->SoundPitch = 64;
            Scene.Level->Actors.AddItem(Actor);
        }
        const int32_t AmbientId = Near->GetIndex() * 16 + 8;
        auto Ambient = [&] {
            std::vector<int32_t> Ids;
            for (const FPlayingChannel& Channel : Audio->PlayingChannels)
                if (Channel.InAmbientSlot())
                    Ids.push_back(Channel.Id);
            return Ids;
        };
        Scene.Info->Pauser = "Someone";
        Scene.Update();
        EXPECT_TRUE(Ambient().empty()) << "no ambient sound starts while paused";
        Scene.Info->Pauser = "";
        ASSERT_TRUE(Audio->PlaySound(Bell, Bell->GetIndex() * 16 + 2, Hum, Bell->Location, 1.f, 1000.f, 1.f, -1.f));
        Scene.Update();
        EXPECT_EQ(Ambient(), std::vector<int32_t>{AmbientId});
        Scene.Update();
        ASSERT_NE(Audio->PlayingChannels[0].Voice, nullptr);
        FQuickSample* Voice = Audio->PlayingChannels[0].Voice->Sample2D;
        EXPECT_TRUE(ma_sound_is_playing(&Voice->Sample->Sound));
        Scene.Info->Pauser = "Someone";
        Scene.Update();
        EXPECT_EQ(Audio->Paused, 1);
        EXPECT_FALSE(ma_sound_is_playing(&Voice->Sample->Sound));
        EXPECT_EQ(AIL_quick_status(Voice), QSTAT_PLAYING) << "a paused voice has not finished";
        EXPECT_TRUE(Ambient().empty()) << "an ambient sound stops when the game pauses";
        Scene.Info->Pauser = "";
        Scene.Update();
        EXPECT_TRUE(ma_sound_is_playing(&Voice->Sample->Sound));
        EXPECT_EQ(Ambient(), std::vector<int32_t>{AmbientId});
        Near->Location = FVector(400, 0, 0);
        Scene.Update();
        EXPECT_TRUE(Ambient().empty()) << "left behind";
    });
}
}
