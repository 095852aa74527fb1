// Music through the audio subsystem: which new music may start and what it fades, the player's
// music kept playing through its HUD, and music streamed from MP3 files rendered into the engine
// without a device, each tone's level measured window by window with numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../MilesTestSupport.h"
#include "MilesMusicScene.h"
#include "VoSystemClass.h"

namespace
{
constexpr float FADE_IN = 1.f / 3.f;
constexpr float FADE_OUT = -1.f / 3.f;
const std::string MUSIC_SETTINGS = STEREO_SETTINGS + "UseReverb=True\r\n";

struct FArbitrationCase
{
    const char* What;
    bool FirstAmbient;
    float FirstVolume;
    bool FirstFading;
    bool Again; // the new music is the first one again
    bool NewAmbient;
    float NewVolume;
    bool Played;
    float FirstFadeRate; // after the new music's turn
    float NewFadeLevel;
    const char* Current; // the player's CurrentMusic afterwards
};

TEST(MilesMusic, NewMusicIsArbitratedAgainstTheMusicThatPlays)
{
    const FArbitrationCase Cases[] = {
        {"the same music while it plays", false, 1.f, false, true, false, 1.f, false, FADE_IN, 0.f, "SongA"},
        {"the same music while it fades out", false, 1.f, true, true, false, 1.f, true, FADE_OUT, 1.f, "SongA"},
        {"ambient music over the player's", false, 1.f, false, false, true, 2.f, false, FADE_IN, 0.f, "SongA"},
        {"ambient music over quieter ambient", true, 0.5f, false, false, true, 1.f, true, FADE_OUT, 0.f, ""},
        {"ambient music over ambient as loud", true, 1.f, false, false, true, 1.f, true, FADE_OUT, 0.f, ""},
        {"ambient music over louder ambient", true, 1.f, false, false, true, 0.5f, false, FADE_IN, 0.f, ""},
        {"the player's music over the player's", false, 1.f, false, false, false, 0.2f, true, FADE_OUT, 1.f, "SongB"},
        {"the player's music over ambient", true, 1.f, false, false, false, 1.f, true, FADE_OUT, 1.f, "SongB"},
    };
    for (const FArbitrationCase& Case : Cases)
    {
        RunAudio(MUSIC_SETTINGS, "Tarvex", [&](FFixtureGame&) {
            FMusicScene Scene;
            UMilesAudioSubsystem* Audio = Scene.Audio;
            USound* A = MakeSound("Music", "SongA", Pcm(1, 16, 44100));
            USound* B = MakeSound("Music", "SongB", Pcm(1, 16, 44100));
            AActor* First = Scene.Source("First", FVector(0, 0, 0));
            AActor* Second = Scene.Source("Second", FVector(0, 0, 0));
            ASSERT_TRUE(Audio->PlaySound(First, SlotId(First, Case.FirstAmbient ? AMBIENT : 1), A, First->Location,
                                         Case.FirstVolume, 1000.f, 1.f, -1.f));
            FPlayingChannel& Old = Audio->PlayingChannels[0];
            EXPECT_FLOAT_EQ(Old.FadeRate, FADE_IN) << Case.What;
            if (Case.FirstFading)
                Old.FadeRate = FADE_OUT;
            USound* New = Case.Again ? A : B;
            const bool Played = Audio->PlaySound(Second, SlotId(Second, Case.NewAmbient ? AMBIENT : 1), New,
                                                 Second->Location, Case.NewVolume, 1000.f, 1.f, -1.f);
            EXPECT_EQ(Played, Case.Played) << Case.What;
            EXPECT_FLOAT_EQ(Old.FadeRate, Case.FirstFadeRate) << Case.What;
            if (Played)
            {
                EXPECT_FLOAT_EQ(Audio->PlayingChannels[1].FadeLevel, Case.NewFadeLevel) << Case.What;
                EXPECT_FLOAT_EQ(Audio->PlayingChannels[1].FadeRate, FADE_IN) << Case.What;
            }
            EXPECT_STREQ(Scene.Hero->CurrentMusic ? Scene.Hero->CurrentMusic->GetName() : "", Case.Current)
                << Case.What;
        });
    }
}

// Ambient music that a player's music refuses has already started fading the ambient music
// before it; the refusal keeps that fade.
TEST(MilesMusic, ARefusalKeepsTheFadesItStarted)
{
    RunAudio(MUSIC_SETTINGS, "Tarvex", [](FFixtureGame&) {
        FMusicScene Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        USound* Quiet = MakeSound("Music", "Quiet", Pcm(1, 16, 44100));
        USound* Song = MakeSound("Music", "Song", Pcm(1, 16, 44100));
        USound* Loud = MakeSound("Music", "Loud", Pcm(1, 16, 44100));
        AActor* Place = Scene.Source("Place", FVector(0, 0, 0));
        AActor* Hero = Scene.Source("Singer", FVector(0, 0, 0));
        AActor* Other = Scene.Source("Other", FVector(0, 0, 0));
        ASSERT_TRUE(Audio->PlaySound(Place, SlotId(Place, AMBIENT), Quiet, Place->Location, 0.5f, 1000.f, 1.f, -1.f));
        ASSERT_TRUE(Audio->PlaySound(Hero, SlotId(Hero, 1), Song, Hero->Location, 1.f, 1000.f, 1.f, -1.f));
        ASSERT_EQ(Scene.ChannelOf(Quiet), 0);
        ASSERT_EQ(Scene.ChannelOf(Song), 1);
        Audio->PlayingChannels[0].FadeRate = FADE_IN;
        EXPECT_FALSE(Audio->PlaySound(Other, SlotId(Other, AMBIENT), Loud, Other->Location, 1.f, 1000.f, 1.f, -1.f));
        EXPECT_FLOAT_EQ(Audio->PlayingChannels[0].FadeRate, FADE_OUT);
        EXPECT_FLOAT_EQ(Audio->PlayingChannels[1].FadeRate, FADE_IN);
        EXPECT_EQ(Scene.ChannelOf(Loud), -1);
    });
}

// The update keeps the player's CurrentMusic playing through its HUD and fades every other
// music outside the ambient slot; a viewport actor that is not the game's player changes nothing.
TEST(MilesMusic, ThePlayersMusicIsKeptPlayingThroughItsHud)
{
    RunAudio(MUSIC_SETTINGS, "Tarvex", [](FFixtureGame&) {
        FMusicScene Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        USound* Wanted = MakeSound("Music", "Wanted", Pcm(1, 16, 441000));
        USound* Other = MakeSound("Music", "Other", Pcm(1, 16, 441000));
        AActor* Band = Scene.Source("Band", FVector(0, 0, 0));
        ASSERT_TRUE(Audio->PlaySound(Band, SlotId(Band, 1), Other, Band->Location, 1.f, 1000.f, 1.f, -1.f));
        Scene.Hero->CurrentMusic = Wanted;
        // Not the game's player: nothing is restarted or faded.
        APlayerPawn* Plain = Scene.Player;
        Plain->ShowFlags = REAL_TIME_FLAGS;
        Scene.Viewport->Actor = Plain;
        Scene.Update(0.1);
        EXPECT_EQ(Scene.ChannelOf(Wanted), -1);
        EXPECT_FLOAT_EQ(Audio->PlayingChannels[0].FadeRate, FADE_IN);
        Scene.Viewport->Actor = Scene.Hero;
        Scene.Update(0.1);
        EXPECT_FLOAT_EQ(Audio->PlayingChannels[0].FadeRate, FADE_OUT);
        const int32_t Restarted = Scene.ChannelOf(Wanted);
        ASSERT_GE(Restarted, 0);
        const FPlayingChannel& Channel = Audio->PlayingChannels[Restarted];
        EXPECT_EQ(Channel.Actor, Scene.Hud);
        EXPECT_EQ(Channel.Id, -16) << "slot 0: a unique id";
        EXPECT_FLOAT_EQ(Channel.Volume, 2.f);
        EXPECT_FLOAT_EQ(Channel.Radius, 1000000.f);
        EXPECT_FLOAT_EQ(Channel.Pitch, 1.f);
        EXPECT_FLOAT_EQ(Channel.FadeLevel, 1.f);
        EXPECT_NE(Channel.Voice, nullptr) << "started in the same update";
        Scene.Update(0.1);
        EXPECT_EQ(Scene.ChannelOf(Wanted), Restarted) << "playing: not started again";
    });
}

// Music whose stream cannot open (its MP3 file is missing) fails once, not every frame: the same
// CurrentMusic is tried again only after the music changed.
TEST(MilesMusic, MusicThatCannotStartIsNotRetriedUntilItChanges)
{
    RunAudio(MUSIC_SETTINGS, "Tarvex", [](FFixtureGame& Game) {
        FMusicScene Scene;
        FSoundFolder Folder;
        GSys->MP3Path = (Folder / "").c_str();
        const FWaveBytes Placeholder(16, 'x');
        USound* Missing = MakeSound("Music", "Missing", Placeholder);
        USound* Other = MakeSound("Music", "Other", Pcm(1, 16, 441000));
        auto Failures = [&] {
            int32_t Count = 0;
            for (const std::string& Line : Game.Run.Log.Texts)
                Count += Line == "Miles: Can't play music [Music.Missing]";
            return Count;
        };
        Scene.Hero->CurrentMusic = Missing;
        for (int32_t i = 0; i < 5; i++)
            Scene.Update(0.1);
        EXPECT_EQ(Failures(), 1);
        EXPECT_EQ(Scene.Hero->CurrentMusic, Missing) << "a channel without a voice never cleared it";
        Scene.Hero->CurrentMusic = Other;
        Scene.Update(0.1);
        Scene.Hero->CurrentMusic = Missing;
        Scene.Update(0.1);
        Scene.Update(0.1);
        EXPECT_EQ(Failures(), 2) << "tried once more after the music changed";
    });
}

// The device-less engine's mix, 0.1 s after each update, measured for two tones at once.
struct FMusicRender : FMusicScene
{
    static constexpr uint32_t RATE = 48000;
    static constexpr double STEP = 0.1;
    FSoundFolder Folder;
    std::vector<float> Mix;

    // A music sound whose package data is a placeholder, streamed from Name.mp3 in the folder:
    // a tone of Freq Hz made by ffmpeg (libmp3lame).
    USound* StreamedMusic(const char* Name, double Freq, double Seconds, const char* Package = "Music")
    {
        const std::string Wave = Folder / (std::string(Name) + ".wav");
        SoundTool("tone " + Wave + " --rate 44100 --freq " + std::to_string(Freq) + " --seconds " +
                  std::to_string(Seconds));
        SoundTool("mp3 " + Wave + " " + Folder / (std::string(Name) + ".mp3"));
        GSys->MP3Path = (Folder / "").c_str();
        return MakeSound(Package, Name, FWaveBytes(16, 'x'));
    }

    void UpdateAndMix()
    {
        Update(STEP);
        for (const FVoice& Voice : Audio->Voices)
            WaitForStream(Voice.Stream, STEP);
        const size_t Frames = static_cast<size_t>(RATE * STEP);
        std::vector<float> Out(Frames * 2);
        ma_uint64 Read = 0;
        ASSERT_EQ(ma_engine_read_pcm_frames(AIL_engine(), Out.data(), Frames, &Read), MA_SUCCESS);
        Mix.insert(Mix.end(), Out.begin(), Out.end());
    }

    // Per window of STEP, the amplitude of each frequency.
    std::vector<std::vector<double>> Levels(const std::vector<double>& Freqs)
    {
        const std::string Path = Folder / "mix.f32";
        WriteBytes(Path, Mix.data(), Mix.size() * sizeof(float));
        std::string List;
        for (double Freq : Freqs)
            List += (List.empty() ? "" : ",") + std::to_string(Freq);
        const std::vector<double> Flat =
            Numbers(SoundTool("tones " + Path + " --rate 48000 --channels 2 --window 0.1 --freqs " + List));
        std::vector<std::vector<double>> Windows;
        for (size_t i = 0; i + Freqs.size() <= Flat.size(); i += Freqs.size())
            Windows.emplace_back(Flat.begin() + i, Flat.begin() + i + Freqs.size());
        return Windows;
    }
};

// Music A, then music B outside the ambient slot: A's level falls linearly to silence over three
// seconds while B plays at its full level from its start, and A's channel is free afterwards.
// MusicVolume 127 keeps the stream's level below the layer's limit, so the fade stays linear.
TEST(MilesMusic, NewMusicCrossFadesTheOldOutOverThreeSeconds)
{
    RunAudio(MUSIC_SETTINGS + "MusicVolume=127\r\n", "Tarvex", [](FFixtureGame&) {
        FMusicRender Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        USound* A = Scene.StreamedMusic("SongA", 440, 8);
        USound* B = Scene.StreamedMusic("SongB", 1000, 8);
        AActor* Band = Scene.Source("Band", FVector(0, 0, 0));
        ASSERT_TRUE(Audio->PlaySound(Band, SlotId(Band, 1), A, Band->Location, 1.f, 1000.f, 1.f, -1.f));
        for (int32_t i = 0; i < 10; i++)
            Scene.UpdateAndMix();
        const int32_t ChannelA = Scene.ChannelOf(A);
        ASSERT_GE(ChannelA, 0);
        ASSERT_NE(Audio->PlayingChannels[ChannelA].Voice, nullptr);
        EXPECT_TRUE(Audio->PlayingChannels[ChannelA].Voice->IsStream);
        ASSERT_TRUE(Audio->PlaySound(Band, SlotId(Band, 2), B, Band->Location, 1.f, 1000.f, 1.f, -1.f));
        for (int32_t i = 0; i < 35; i++)
            Scene.UpdateAndMix();
        EXPECT_EQ(Scene.ChannelOf(A), -1) << "faded out and stopped";
        EXPECT_EQ(Scene.Hero->CurrentMusic, B);
        const std::vector<std::vector<double>> Levels = Scene.Levels({440, 1000});
        ASSERT_EQ(Levels.size(), 45u);
        const double FullA = Levels[8][0];
        const double FullB = Levels[20][1];
        ASSERT_GT(FullA, 0.05);
        ASSERT_GT(FullB, 0.05);
        // The fade's first step comes with the update that starts B (window 10).
        for (size_t k = 10; k < Levels.size(); k++)
        {
            const double Expected = std::max(0.0, 1.0 - (k - 9) * FMusicRender::STEP / 3.0);
            EXPECT_NEAR(Levels[k][0] / FullA, Expected, 0.03) << "A in window " << k;
        }
        for (size_t k = 11; k < Levels.size(); k++)
            EXPECT_NEAR(Levels[k][1] / FullB, 1.0, 0.03) << "B in window " << k;
    });
}

// A streamed sound plays at 2 x MusicVolume x level / 255 of the layer's range and starts where
// its start time puts it, also when it is speech.
TEST(MilesMusic, StreamsPlayAtTheMusicVolumeFromTheirStartTime)
{
    RunAudio(MUSIC_SETTINGS + "MusicVolume=51\r\nSpeechVolume=10\r\n", "Tarvex", [](FFixtureGame&) {
        FMusicRender Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        USound* Song = Scene.StreamedMusic("Song", 440, 6);
        USound* Line = Scene.StreamedMusic("Line", 1000, 2, "Dialog");
        AActor* Band = Scene.Source("Band", FVector(0, 0, 0));
        AActor* Speaker = Scene.Source("Speaker", FVector(0, 0, 0));
        Scene.Info->TimeSeconds = 10.0;
        Scene.Update(0.0);
        ASSERT_TRUE(Audio->PlaySound(Band, SlotId(Band, 1), Song, Band->Location, 0.5f, 1000.f, 1.f, 8.5f));
        ASSERT_TRUE(Audio->PlaySound(Speaker, SlotId(Speaker, 1), Line, Speaker->Location, 1.f, 1000.f, 1.f, -1.f));
        Scene.Update(0.0);
        FVoice* Voice = Audio->PlayingChannels[0].Voice;
        ASSERT_NE(Voice, nullptr);
        ASSERT_NE(Voice->Stream, nullptr);
        float Cursor = 0.f;
        ASSERT_EQ(ma_sound_get_cursor_in_seconds(&Voice->Stream->Sound, &Cursor), MA_SUCCESS);
        EXPECT_NEAR(Cursor, 1.5f, 0.01f) << "1.5 s of the level's time since its start";
        // Level 50 of 100: 2 x 51 x 50 / 255 = 20 of 127.
        EXPECT_FLOAT_EQ(ma_sound_get_volume(&Voice->Stream->Sound), 20.f / 127.f);
        // Speech at level 100 streams at the music volume too: 2 x 51 x 100 / 255 = 40.
        FVoice* Speech = Audio->PlayingChannels[1].Voice;
        ASSERT_NE(Speech, nullptr);
        ASSERT_NE(Speech->Stream, nullptr);
        EXPECT_FLOAT_EQ(ma_sound_get_volume(&Speech->Stream->Sound), 40.f / 127.f);
    });
}
}
