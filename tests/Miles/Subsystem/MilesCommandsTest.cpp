// The audio subsystem's console commands and its statistics overlay, whose lines are checked
// as the canvas receives them: pen position and text.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "FStringOutputDevice.h"
#include "MilesListenerScene.h"
#include "VoConfig.h"
#include "VoSceneFrame.h"

namespace
{
// What the canvas was asked to draw: (x, y, text).
using FDrawn = std::tuple<float, float, std::string>;
// Shared by the overlay tests: RecordText only appends, so the list has to be cleared before each
// drawing that is compared as a whole.
std::vector<FDrawn> GDrawn;

// Stands in for the canvas's text drawing through the DrawStatsText hook. The pen is read at the
// moment of the call, so each entry keeps the position its own line was drawn at; the font is
// ignored.
void RecordText(UCanvas* Canvas, UFont*, const char* Text)
{
    GDrawn.emplace_back(Canvas->PenX, Canvas->PenY, Text);
}

// The time TestClock reports, moved only by hand. The overlay's expected seconds are worked out
// for 100, so a test that changes it puts 100 back.
double GNow = 100.0;
double TestClock()
{
    return GNow;
}

// Each command is judged by three things: whether Exec claims it, which state it changes, and that
// nothing is written to Out. Commands are matched in any case, as "astat audio" and
// "setmastervolume" show.
TEST(MilesCommands, StatisticsSwitchesAndMasterVolume)
{
    RunAudio(STEREO_SETTINGS + "MasterVolume=200\r\n", "Tarvex", [](FFixtureGame&) {
        UMilesAudioSubsystem* Audio = MakeAudio();
        ASSERT_TRUE(Audio->Init());
        FStringOutputDevice Out;
        // ASTAT without a word, or with one it does not know, is left unhandled so that Exec
        // returns false.
        EXPECT_FALSE(Audio->Exec("ASTAT", Out));
        EXPECT_FALSE(Audio->Exec("ASTAT Sound", Out));
        EXPECT_TRUE(Audio->Exec("astat audio", Out));
        EXPECT_EQ(Audio->ShowStats, 1);
        EXPECT_TRUE(Audio->Exec("ASTAT Audio", Out));
        EXPECT_EQ(Audio->ShowStats, 0);
        // Detail has a flag of its own: switching it on does not switch the overlay on.
        EXPECT_TRUE(Audio->Exec("ASTAT Detail", Out));
        EXPECT_EQ(Audio->ShowStatsDetail, 1);
        EXPECT_EQ(Audio->ShowStats, 0);
        // Values are held to 0..254 and halved to whole steps of 127: 300 gives 1, -5 gives 0, and
        // both 100 and 101 give 50/127. Something that is not a number ends up as silence.
        struct
        {
            const char* Command;
            float Volume;
        } const Volumes[] = {
            {"SetMasterVolume 300", 1.f},       {"SetMasterVolume -5", 0.f},  {"SetMasterVolume 100", 50.f / 127.f},
            {"SetMasterVolume 101", 50.f / 127.f}, {"SetMasterVolume nan", 0.f}, {"setmastervolume 254", 1.f},
        };
        for (const auto& Case : Volumes)
        {
            EXPECT_TRUE(Audio->Exec(Case.Command, Out)) << Case.Command;
            EXPECT_FLOAT_EQ(ma_engine_get_volume(AIL_engine()), Case.Volume) << Case.Command;
            EXPECT_EQ(Audio->MasterVolume, 200) << "the setting stays";
        }
        EXPECT_FALSE(Audio->Exec("SetSomething", Out));
        EXPECT_TRUE(Out.Len() == 0) << "no command wrote anything";
        Audio->RouteDestroy();
    });
}

TEST(MilesCommands, ProvidersByTheirIniNames)
{
    RunAudio(STEREO_SETTINGS + "Use3DHardware=True\r\n", "Tarvex", [](FFixtureGame&) {
        UMilesAudioSubsystem* Audio = MakeAudio();
        ASSERT_TRUE(Audio->Init());
        ASSERT_NE(Audio->Provider3D, 0u);
        // Every command gets a fresh output device, so the returned text is that command's answer
        // alone. An empty answer still requires Exec to have handled the command.
        auto Said = [&](const char* Command) {
            FStringOutputDevice Out;
            EXPECT_TRUE(Audio->Exec(Command, Out)) << Command;
            return std::string(*Out);
        };
        EXPECT_EQ(Said("GetSoundProviders"), "Not_Using_3D_Hardware_Provider Tessarc_Positional_Audio");
        EXPECT_EQ(Said("GetCurrentSoundProvider"), "Tessarc_Positional_Audio");
        EXPECT_EQ(Said("SetSoundProvider Not_Using_3D_Hardware_Provider"), "");
        // Choosing the provider that stands for no 3D hardware clears the switch and the open
        // provider, and writes both choices to the ini.
        EXPECT_EQ(Audio->Use3DHardware, 0);
        EXPECT_EQ(Audio->Provider3D, 0u);
        EXPECT_STREQ(GConfig->GetStr(SECTION, "AudioProvider"), "Not_Using_3D_Hardware_Provider");
        EXPECT_STREQ(GConfig->GetStr(SECTION, "Use3DHardware"), "False");
        EXPECT_EQ(Said("GetCurrentSoundProvider"), "Not_Using_3D_Hardware_Provider");
        // The name is compared exactly: another case selects nothing, and is handled all the same.
        EXPECT_EQ(Said("SetSoundProvider tessarc_positional_audio"), "");
        EXPECT_EQ(Audio->Provider3D, 0u);
        EXPECT_EQ(Said("SetSoundProvider Nothing_Like_It"), "");
        EXPECT_EQ(Said("SetSoundProvider Tessarc_Positional_Audio"), "");
        EXPECT_EQ(Audio->Use3DHardware, 1);
        // The provider was 0 through both unknown names, so a value other than 0 here comes from
        // this last selection.
        EXPECT_NE(Audio->Provider3D, 0u);
        EXPECT_STREQ(GConfig->GetStr(SECTION, "AudioProvider"), "Tessarc_Positional_Audio");
        GConfig->EmptySection(SECTION);
        // The answer is read from the ini and not from the open provider, which was still set just
        // before the section was emptied.
        EXPECT_EQ(Said("GetCurrentSoundProvider"), "") << "an empty line when the ini has none";
        Audio->RouteDestroy();
    });
}

// A listener scene whose overlay can be predicted: the clock is TestClock and the text goes to
// RecordText. The canvas is made only if the viewport has none, and lines left by an earlier test
// are dropped.
struct FOverlayScene : FListenerScene
{
    FSceneFrame Frame;

    FOverlayScene()
    {
        if (!Viewport->Canvas)
            Viewport->Canvas = MakeFixtureObject<UCanvas>("Canvas");
        Frame.Viewport = Viewport;
        Audio->Clock = TestClock;
        Audio->DrawStatsText = RecordText;
        GDrawn.clear();
    }
};

// With 16 channels: one playing, one taken without a voice yet (listed as None), the rest free;
// one record with a played form, one without.
std::vector<FDrawn> ExpectedOverlay(bool Detail)
{
    // The height of a channel's row: 8 without detail, 16 with it, where a second line sits 8
    // below the first. Channel 1 is thus at y 32, or at 40 with its detail line at 48.
    const int32_t L = Detail ? 16 : 8;
    std::vector<FDrawn> Lines = {{0.f, 16.f, "GenericAudioSubsystem Statistics"},
                                 {10.f, 24.f, "Channel  0: [Near] Effects.Tone"}};
    for (int32_t i = 1; i < 16; i++)
    {
        // For a free channel below 10 the padding comes after the colon, "Channel 1:  None",
        // unlike the line of a playing channel, "Channel  0:", which pads before the number. The
        // text is compared exactly, so both forms matter.
        Lines.emplace_back(10.f, float(24 + i * L), (i < 10 ? "Channel " + std::to_string(i) + ":  None"
                                                           : "Channel " + std::to_string(i) + ": None"));
        if (Detail)
            Lines.emplace_back(10.f, float(32 + i * 16), "  [----------]");
    }
    // The tone: 44144 bytes at 22050 Hz, 1.001 s, stopped never: 1.001 + 100 + 5 - 100 s left.
    Lines.emplace_back(10.f, Detail ? 16.f * 16 + 40 : 16.f * 8 + 32,
                       "Sample Effects.Tone: 43 kb unc, 43 kb comp, 6 sec.before.unload");
    // Two samples count as compressed but only one as uncompressed, since the second sound has not
    // been given a played form yet. It is too small to move the sum from 43 to 44 kb.
    Lines.emplace_back(10.f, Detail ? 17.f * 16 + 56 : 17.f * 8 + 40,
                       "Compressed: 43kb in 2 samples, Uncompressed: 43kb in 1 samples");
    return Lines;
}

TEST(MilesCommands, TheOverlayListsChannelsAndSamplesAtTheirRows)
{
    RunAudio(STEREO_SETTINGS, "Tarvex", [](FFixtureGame&) {
        FOverlayScene Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        UCanvas* Canvas = Scene.Viewport->Canvas;
        USound* Tone = MakeSound("Effects", "Tone", Pcm(1, 16, 44100));
        USound* Other = MakeSound("Effects", "Other", Pcm(1, 16, 400));
        AActor* Near = Scene.Source("Near", FVector(10, 0, 0));
        ASSERT_TRUE(Audio->PlaySound(Near, Near->GetIndex() * 16 + 2, Tone, Near->Location, 1.f, 1000.f, 1.f, -1.f));
        // This update gives the first sound its voice. The second is started after it and no
        // update follows, which leaves channel 1 taken but without a voice.
        Audio->Update(FPointRegion(), Scene.Listener);
        ASSERT_TRUE(Audio->PlaySound(Near, Near->GetIndex() * 16 + 4, Other, Near->Location, 1.f, 1000.f, 1.f, -1.f));
        ASSERT_EQ(Audio->PlayingChannels[1].Sound, Other);
        ASSERT_EQ(Audio->PlayingChannels[1].Voice, nullptr);
        // Off: nothing is drawn, but the colour is white.
        Canvas->TintColor = FColor(1, 2, 3, 4);
        Audio->PostRender(&Scene.Frame);
        EXPECT_TRUE(GDrawn.empty());
        // The tint was set to 1, 2, 3 beforehand, so white can only come from PostRender.
        EXPECT_EQ(Canvas->TintColor.R, 255);
        EXPECT_EQ(Canvas->TintColor.G, 255);
        EXPECT_EQ(Canvas->TintColor.B, 255);
        FStringOutputDevice Out;
        ASSERT_TRUE(Audio->Exec("ASTAT Audio", Out));
        for (bool Detail : {false, true})
        {
            Audio->ShowStatsDetail = Detail;
            GDrawn.clear();
            Audio->PostRender(&Scene.Frame);
            // Compares positions, texts and order together, so a line drawn too early fails as
            // well as one drawn in the wrong place.
            EXPECT_EQ(GDrawn, ExpectedOverlay(Detail)) << "detail " << Detail;
        }
    });
}

// A streamed sound's record has no rate before its stream opens (never, when the file is
// missing): its seconds before release count the play time as 0, never dividing by 0.
TEST(MilesCommands, ARecordWithoutARateCountsNoPlayTime)
{
    RunAudio(STEREO_SETTINGS, "Tarvex", [](FFixtureGame&) {
        FOverlayScene Scene;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        // Sixteen bytes of 'x' are no wave file, so preparing the record succeeds but leaves its
        // rate at 0.
        USound* Song = MakeSound("Music", "Song", FWaveBytes(16, 'x'));
        FSampleRecord* Record = Audio->RecordOf(Song);
        ASSERT_NE(Record, nullptr);
        ASSERT_TRUE(Audio->PreparePlayData(*Record));
        ASSERT_EQ(Record->Rate, 0);
        GNow = 2.0;
        Record->LastStop = 0.0;
        Audio->ShowStats = 1;
        const TArray<FStatsLine> Lines = Audio->StatsLines();
        ASSERT_EQ(Lines.Num(), 19); // the title, 16 channels, the sample and the sums
        EXPECT_STREQ(*Lines(17).Text, "Sample Music.Song: 0 kb unc, 0 kb comp, 3 sec.before.unload");
        GNow = 100.0;
    });
}
}
