// The audio subsystem over the fixture game: start-up and its log, settings edits, and the
// sample records of sounds (kind by name, loop points, compression, streaming, release timing).
// The layer mixes into an engine without a device, which the test opens before start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MilesSubsystemSupport.h"
#include "VoConfig.h"

namespace
{
// The settings name no AudioProvider, so start-up has to pick one itself. The log is the witness:
// two numbered providers are refused, then the entry for no 3-D hardware is passed over, and the
// positional provider opens last.
TEST(MilesStartup, WithoutAChosenProviderThePositionalOneOpensAfterTheTriesInOrder)
{
    RunAudio(STEREO_SETTINGS + "Use3DHardware=True\r\n", "Tarvex", [](FFixtureGame& Game) {
        UMilesAudioSubsystem* Audio = MakeAudio();
        // Read before Init: the settings give no channel count, so 16 is what construction alone
        // leaves, and the start-up line repeats it as Voices:16.
        EXPECT_EQ(Audio->Channels, 16);
        ASSERT_TRUE(Audio->Init());
        const std::vector<std::string> Expected = {
            "Miles: Startup - Hz:22050 - Bits:16 - Channels:2 - Voices:16",
            "Miles: **** Available 3D Providers ****",
            "Miles: 0 - ID:1 - NAME:Tessarc Positional Audio",
            "Miles: ********************************",
            "Miles: Unrecognized Provider 19",
            "Miles: Unrecognized Provider 12",
            "Miles: Trying 3D Hardware Provider - Not Using 3D Hardware Provider",
            "Miles: Trying 3D Hardware Provider - Tessarc Positional Audio",
            "Miles: Using 3D Hardware Provider - Tessarc Positional Audio [Voices:16] [RoomReverb:Off]",
            "Miles: Audio subsystem initialized.",
        };
        // The whole list is compared, so an extra, missing or reordered line of the subsystem
        // fails the test, not just a changed text.
        EXPECT_EQ(MilesLines(Game), Expected);
        // The choice is written back to the config with underscores in place of the spaces of the
        // logged name.
        EXPECT_STREQ(GConfig->GetStr(SECTION, "AudioProvider"), "Tessarc_Positional_Audio");
        EXPECT_EQ(GAudio, Audio);
        // Taken after start-up, so that the next comparison sees just the lines that destruction
        // adds.
        const size_t Before = Game.Run.Log.Texts.size();
        Audio->RouteDestroy();
        EXPECT_EQ(MilesLines(Game, Before),
                  (std::vector<std::string>{"Miles: Shutdown Successful", "Miles: Audio subsystem destroyed."}));
        // The global pointer must be cleared with the subsystem, or later users would reach a
        // destroyed object.
        EXPECT_EQ(GAudio, nullptr);
    });
}

// The command-line switch wins over Use3DHardware=True in the settings: the providers are still
// listed, but none is tried.
TEST(MilesStartup, NoThreeDSoundListsTheProvidersAndOpensNone)
{
    RunAudio(STEREO_SETTINGS + "Use3DHardware=True\r\n", "Tarvex -no3dsound", [](FFixtureGame& Game) {
        UMilesAudioSubsystem* Audio = MakeAudio();
        ASSERT_TRUE(Audio->Init());
        const std::vector<std::string> Expected = {
            "Miles: Startup - Hz:22050 - Bits:16 - Channels:2 - Voices:16",
            "Miles: **** Available 3D Providers ****",
            "Miles: 0 - ID:1 - NAME:Tessarc Positional Audio",
            "Miles: ********************************",
            "Miles: Not using 3D Hardware Provider.",
            "Miles: Audio subsystem initialized.",
        };
        EXPECT_EQ(MilesLines(Game), Expected);
        EXPECT_EQ(Audio->Provider3D, 0u);
        // Choosing no provider is stored as a name too, so the config entry is not left empty.
        EXPECT_STREQ(GConfig->GetStr(SECTION, "AudioProvider"), "Not_Using_3D_Hardware_Provider");
        Audio->RouteDestroy();
    });
}

TEST(MilesSettings, EditsAreHeldToTheirRangesAndReverbStaysOff)
{
    RunAudio(STEREO_SETTINGS, "Tarvex", [](FFixtureGame&) {
        UMilesAudioSubsystem* Audio = MakeAudio();
        ASSERT_TRUE(Audio->Init());
        struct
        {
            int32_t Channels;
            // What Channels must read after the edit: 2 is raised to 4, 40 is lowered to 16, and 9
            // lies inside the range and stays.
            int32_t Expected;
        } const Cases[] = {{2, 4}, {40, 16}, {9, 9}};
        for (const auto& Case : Cases)
        {
            Audio->Channels = Case.Channels;
            Audio->PostEditChange();
            EXPECT_EQ(Audio->Channels, Case.Expected) << Case.Channels;
        }
        Audio->MasterVolume = 128;
        Audio->PostEditChange();
        // The gain is a whole step out of 127: 128 * 127 / 255 is about 63.7, which gives 63, so
        // the fraction is dropped and not rounded.
        EXPECT_FLOAT_EQ(ma_engine_get_volume(AIL_engine()), 63.f / 127.f);
        Audio->UseReverb = 1;
        Audio->PostEditChange();
        // The edit is undone in the object and in the saved config alike; checking one of them
        // would miss the two drifting apart.
        EXPECT_EQ(Audio->UseReverb, 0);
        EXPECT_STREQ(GConfig->GetStr(SECTION, "UseReverb"), "False");
        Audio->RouteDestroy();
    });
}

// In each row one thing gives the kind: the package name, the sound's own name, a sampler loop or
// a bare "loop" chunk. The row with two sampler loops must count as not looping.
TEST(MilesRecords, NamesLoopPointsAndMarkersGiveTheKind)
{
    RunAudio(STEREO_SETTINGS, "Tarvex", [](FFixtureGame&) {
        UMilesAudioSubsystem* Audio = MakeAudio();
        ASSERT_TRUE(Audio->Init());
        FChunk TwoLoops = SamplerChunk({{10, 500}, {600, 900}});
        struct
        {
            const char* Package;
            const char* Name;
            FWaveBytes Bytes;
            uint8_t Music, Dialog, Looping;
            // Byte offsets into the sample data, where 0 and -1 mean no loop points. OneLoop is
            // 16-bit stereo, four bytes a frame, so its start at frame 10 is byte 40, and its end
            // of 1000 gives 999 * 4 = 3996.
            int32_t LoopStart, LoopEnd;
        } const Cases[] = {
            {"AmbientMusic", "Theme", Pcm(1, 16, 400), 1, 0, 0, 0, -1},
            {"Voices", "dialog_Hello", Pcm(1, 16, 400), 0, 1, 0, 0, -1},
            {"Effects", "HumLooping", Pcm(1, 16, 400), 0, 0, 1, 0, -1},
            {"Effects", "OneLoop", Pcm(2, 16, 8000, {SamplerChunk({{10, 1000}})}), 0, 0, 1, 40, 3996},
            {"Effects", "TwoLoops", Pcm(2, 16, 8000, {TwoLoops}), 0, 0, 0, 0, -1},
            {"Effects", "Marked", Pcm(1, 8, 400, {FChunk{"loop", {}}}), 0, 0, 1, 0, -1},
        };
        for (const auto& Case : Cases)
        {
            USound* Sound = MakeSound(Case.Package, Case.Name, Case.Bytes);
            FSampleRecord* Record = Audio->RecordOf(Sound);
            ASSERT_NE(Record, nullptr) << Case.Name;
            EXPECT_EQ(Record->IsMusic, Case.Music) << Case.Name;
            EXPECT_EQ(Record->IsDialog, Case.Dialog) << Case.Name;
            EXPECT_EQ(Record->IsLooping, Case.Looping) << Case.Name;
            EXPECT_EQ(Record->LoopStart, Case.LoopStart) << Case.Name;
            EXPECT_EQ(Record->LoopEnd, Case.LoopEnd) << Case.Name;
            // The sound points back to its record through Handle, which is how later calls can
            // find it.
            EXPECT_EQ(Sound->Handle, Record);
        }
        // Six rows with six different sounds make six records.
        EXPECT_EQ(Audio->Samples.Num(), 6);
        EXPECT_EQ(Audio->TotalSamples, 6);
        Audio->RouteDestroy();
        EXPECT_EQ(Audio->Samples.Num(), 0);
    });
}

// First two PCM sounds are compressed, then a sound whose bytes are no audio is turned into a file
// name to stream.
TEST(MilesRecords, AdpcmShrinksPcmAndOtherBytesStreamFromTheMp3Folder)
{
    RunAudio(STEREO_SETTINGS + "UseADPCM=True\r\n", "Tarvex", [](FFixtureGame&) {
        GSys->MP3Path = "..\\Music";
        UMilesAudioSubsystem* Audio = MakeAudio();
        ASSERT_TRUE(Audio->Init());
        const FWaveBytes Wide = Pcm(1, 16, 40000), Narrow = Pcm(1, 8, 40000);
        FSampleRecord* Sixteen = Audio->RecordOf(MakeSound("Effects", "Sixteen", Wide));
        FSampleRecord* Eight = Audio->RecordOf(MakeSound("Effects", "Eight", Narrow));
        // Four-bit ADPCM takes a quarter of 16-bit samples and half of 8-bit ones. The tolerance
        // leaves room for headers, which both sizes include.
        EXPECT_NEAR(double(Sixteen->SourceSize) / Wide.size(), 0.25, 0.02);
        EXPECT_NEAR(double(Eight->SourceSize) / Narrow.size(), 0.5, 0.03);
        // Bytes that are neither WAVE nor MP3 name the file to stream.
        FSampleRecord* Placeholder = Audio->RecordOf(MakeSound("Music", "Overture", FWaveBytes(16, 'x')));
        ASSERT_TRUE(Audio->PreparePlayData(*Placeholder));
        EXPECT_EQ(Placeholder->IsStreamName, 1);
        // For a stream PlayData holds text instead of samples: the MP3 folder, the sound's name
        // and the extension.
        EXPECT_STREQ(reinterpret_cast<const char*>(Placeholder->PlayData), "..\\Music\\Overture.mp3");
        // The path has 21 characters, so the size is 24.
        EXPECT_EQ(Placeholder->PlaySize, std::strlen("..\\Music\\Overture.mp3") + 3);
        // No file has been opened, so the rate is still 0, and PlaySeconds has to cope with that.
        EXPECT_EQ(Placeholder->Rate, 0);
        EXPECT_EQ(Placeholder->PlaySeconds(), 0.0) << "a stream that never opened keeps no time";
        Audio->RouteDestroy();
    });
}

TEST(MilesRecords, DamagedBytesAreLoggedAndNeverPlayed)
{
    RunAudio(STEREO_SETTINGS + "Use3DHardware=True\r\n", "Tarvex", [](FFixtureGame& Game) {
        UMilesAudioSubsystem* Audio = MakeAudio();
        ASSERT_TRUE(Audio->Init());
        FWaveBytes Adpcm = BuildWave({FormatChunk(WAVE_FORMAT_IMA_ADPCM, 1, 22050, 4), DataChunk(64)});
        // A bare ID3 tag header of ten bytes with a tag size of 0, then two zero bytes: it starts
        // like an MP3 but holds no audio frame.
        FWaveBytes Mp3 = {'I', 'D', '3', 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (const auto& [Name, Bytes] : {std::pair{"Empty", FWaveBytes()}, std::pair{"BadAdpcm", Adpcm},
                                          std::pair{"BadMp3", Mp3}})
        {
            FSampleRecord* Record = Audio->RecordOf(MakeSound("Effects", Name, Bytes));
            // Registering succeeds even for damaged bytes; the refusal comes when the play form is
            // prepared.
            ASSERT_NE(Record, nullptr) << Name;
            EXPECT_FALSE(Audio->PreparePlayData(*Record)) << Name;
            EXPECT_EQ(Record->PlayData, nullptr) << Name;
            EXPECT_FALSE(Audio->PreparePlayData(*Record)) << Name << ": refused again without a retry";
        }
        // Checked once after the loop, so it proves that the error was logged but not for which of
        // the three sounds.
        EXPECT_TRUE(Game.Run.Logged("Miles: error, invalid sound format"));
        Audio->RouteDestroy();
    });
}

TEST(MilesRecords, APlayedFormStaysFourSecondsAfterItsLastStopAndGoesBySix)
{
    RunAudio(STEREO_SETTINGS, "Tarvex", [](FFixtureGame&) {
        // Static, so that the clock lambda reads it without a capture; assigning it moves the
        // subsystem's time.
        static double Now = 100.0;
        UMilesAudioSubsystem* Audio = MakeAudio();
        Audio->Clock = [] { return Now; };
        ASSERT_TRUE(Audio->Init());
        // A second of sound, so that the stop counts back its length.
        FSampleRecord* Record = Audio->RecordOf(MakeSound("Effects", "Second", Pcm(1, 16, 44100)));
        ASSERT_TRUE(Audio->PreparePlayData(*Record));
        // The playing state is set up by hand instead of through PlaySound: one reference on the
        // record, and a channel with a nonzero Id tied to a voice marked as taken. StopChannel
        // then has a reference to give back.
        Record->RefCount = 1;
        Audio->PlayingChannels[0].Sound = Record->Sound;
        Audio->PlayingChannels[0].Id = 16;
        Audio->PlayingChannels[0].Voice = &Audio->Voices[0];
        Audio->Voices[0].Free = 0;
        // The stop happens at clock time 100, from which the sweeps below count.
        Audio->StopChannel(0);
        EXPECT_EQ(Record->RefCount, 0);
        // One sweep for each second: at 101 to 105 the play form must still be there, and at 106
        // it must be gone.
        for (int32_t Second = 1; Second <= 6; Second++)
        {
            Now = 100.0 + Second;
            Audio->SweepRecords();
            EXPECT_EQ(Record->PlayData != nullptr, Second < 6) << Second << " s after the stop";
        }
        Audio->RouteDestroy();
    });
}
}
