// The low layer mixing into miniaudio, rendered offline and measured with numpy: pan, volume,
// rate, loop points, filters, stream positions, absent samples and the last error.
#include "../MilesTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{
// Sound time passes only in Mix, so a test can set up, pause or move a sound between two calls
// without losing any of it.
class LayerMix : public FOfflineLayer
{
protected:
    // A tone file of the tool's, as bytes.
    FBytes Tone(const std::string& Name, const std::string& Options)
    {
        // The options go to the tool as they are; a test picks a length that covers the seconds it
        // is going to mix.
        const std::string Path = Folder / Name;
        SoundTool("tone " + Path + " " + Options);
        return ReadBytes(Path);
    }

    // RMS of each channel and the peak frequency of the mix of the next second.
    std::vector<double> MeasureSecond()
    {
        // The tool leaves out the first 2400 frames, 50 ms at 48000 Hz, so that a change made just
        // before the call has time to settle. The result is the left RMS, the right RMS and the
        // peak in Hz. The sound still moves on by the whole second with each call.
        const std::string Path = Folder / "mix.f32";
        Mix(Path, RATE);
        return Numbers(SoundTool("measure " + Path + " --rate 48000 --channels 2 --skip 2400"));
    }
};

TEST_F(LayerMix, PanPlacesAMonoSoundBetweenTheChannels)
{
    const FBytes Wave = Tone("tone.wav", "--rate 22050 --freq 1000 --seconds 2");
    // Pan runs from 0 on the left to 127 on the right with 64 in the middle. 192 lies past that
    // range and is expected in the middle, not at the right end.
    struct
    {
        int32_t Pan;
        bool LeftHeard, RightHeard;
    } const Cases[] = {{0, true, false}, {64, true, true}, {192, true, true}, {127, false, true}};
    for (const auto& Case : Cases)
    {
        FQuickSample* Quick = AIL_quick_load_mem(Wave.data(), static_cast<uint32_t>(Wave.size()));
        ASSERT_NE(Quick, nullptr) << AIL_last_error();
        AIL_quick_set_volume(Quick, 127, Case.Pan);
        AIL_quick_play(Quick, 1);
        const std::vector<double> M = MeasureSecond();
        ASSERT_EQ(M.size(), 3u);
        // The two limits leave a gap: a channel counts as heard above 0.01, but a silenced one
        // must stay below 0.0001, so a faint leak fails even where it isn't heard.
        EXPECT_EQ(M[0] > 0.01, Case.LeftHeard) << "pan " << Case.Pan << " left " << M[0];
        EXPECT_EQ(M[1] > 0.01, Case.RightHeard) << "pan " << Case.Pan << " right " << M[1];
        if (!Case.LeftHeard || !Case.RightHeard)
        {
            EXPECT_LT(std::min(M[0], M[1]), 1e-4) << "pan " << Case.Pan << " silences a side";
        }
        else
        {
            // With both channels heard the ratio is what counts, so the check doesn't depend on
            // how loud the centre is.
            EXPECT_NEAR(M[0] / M[1], 1.0, 0.01) << "pan " << Case.Pan << " is centred";
        }
        AIL_quick_unload(Quick);
    }
}

TEST_F(LayerMix, VolumeScalesAndRateShiftsTheTone)
{
    const FBytes Wave = Tone("tone.wav", "--rate 22050 --freq 1000 --seconds 2");
    // The first row must have full volume, as the other levels are measured against it. 63 gives
    // 63 / 127 = 0.496 of it, and 200 is held to 127 and so gives 1.0. The data is at 22050 Hz:
    // played at 44100 the 1000 Hz tone comes out at 2000, at 11025 at 500.
    struct
    {
        int32_t Volume;
        int32_t Rate;
        double Level;   // of the full volume's RMS
        double PeakHz;
    } const Cases[] = {{127, 22050, 1.0, 1000}, {63, 22050, 63.0 / 127.0, 1000}, {127, 44100, 1.0, 2000},
                       {200, 11025, 1.0, 500}};
    double Full = 0;
    for (const auto& Case : Cases)
    {
        FQuickSample* Quick = AIL_quick_load_mem(Wave.data(), static_cast<uint32_t>(Wave.size()));
        ASSERT_NE(Quick, nullptr) << AIL_last_error();
        AIL_quick_set_volume(Quick, Case.Volume, 64);
        AIL_quick_set_speed(Quick, Case.Rate);
        // A loop count of 0 repeats without end. At 44100 Hz the two seconds of data last just
        // one, and without the loop the sample could be done when its status is read below.
        AIL_quick_play(Quick, 0);
        const std::vector<double> M = MeasureSecond();
        ASSERT_EQ(M.size(), 3u);
        // Zero means that no level has been taken yet, so only the first case sets it.
        if (Full == 0)
            Full = M[0];
        EXPECT_NEAR(M[0] / Full, Case.Level, 0.005) << "volume " << Case.Volume;
        EXPECT_NEAR(M[2], Case.PeakHz, 3.0) << "rate " << Case.Rate;
        EXPECT_EQ(AIL_quick_status(Quick), QSTAT_PLAYING);
        AIL_quick_unload(Quick);
    }
}

TEST_F(LayerMix, ASampleThatEndsReportsItselfDoneAndAPausedOneWaits)
{
    // A tenth of a second is a fifth of each half second mixed below, so the sample has ample time
    // to end whenever it runs.
    const FBytes Wave = Tone("short.wav", "--rate 22050 --seconds 0.1");
    FQuickSample* Quick = AIL_quick_load_mem(Wave.data(), static_cast<uint32_t>(Wave.size()));
    ASSERT_NE(Quick, nullptr);
    EXPECT_EQ(AIL_quick_status(Quick), QSTAT_LOADED);
    AIL_quick_play(Quick, 1);
    AIL_quick_pause(Quick);
    // Had the pause not held, the sample would have run out during this mix and reported
    // QSTAT_DONE. A paused quick sample keeps reporting QSTAT_PLAYING, so the status alone doesn't
    // tell the two apart.
    Mix(Folder / "mix.f32", RATE / 2);
    EXPECT_EQ(AIL_quick_status(Quick), QSTAT_PLAYING) << "paused, not finished";
    AIL_quick_resume(Quick);
    Mix(Folder / "mix.f32", RATE / 2);
    EXPECT_EQ(AIL_quick_status(Quick), QSTAT_DONE);
    AIL_quick_unload(Quick);
}

TEST_F(LayerMix, LoopAndPositionBytesBecomeFramesWithinTheData)
{
    // Stereo 16-bit: 4 bytes a frame; 22050 frames.
    const FBytes Wave = Tone("stereo.wav", "--rate 22050 --channels 2 --seconds 1");
    FLowSample* Sample = AIL_allocate_3D_sample_handle(POSITIONAL_PROVIDER);
    ASSERT_NE(Sample, nullptr);
    ASSERT_TRUE(AIL_set_3D_sample_file(Sample, Wave.data(), static_cast<uint32_t>(Wave.size()))) << AIL_last_error();
    ASSERT_EQ(Sample->Frames, 22050u);
    EXPECT_EQ(AIL_3D_sample_length(Sample), 22050u * 4);
    // Bytes are divided by 4 and rounded down, then held to the data: 401 gives frame 100, and
    // 200000 would be frame 50000 and becomes 22050. A negative start becomes 0. An end of 0, one
    // before the start or one past the data means the end of the sound.
    struct
    {
        int32_t StartByte, EndByte;
        ma_uint64 Start, End;
    } const Cases[] = {{400, 4000, 100, 1000}, {-8, 0, 0, 22050}, {4000, 400, 1000, 22050},
                       {401, 1000000, 100, 22050}, {200000, 0, 22050, 22050}};
    for (const auto& Case : Cases)
    {
        AIL_set_3D_sample_loop_block(Sample, Case.StartByte, Case.EndByte);
        ma_uint64 Start = 0, End = 0;
        // The loop is read back from miniaudio's buffer, so the test sees what the mixer will use
        // and not what the layer was told.
        ma_data_source_get_loop_point_in_pcm_frames(&Sample->Buffer, &Start, &End);
        EXPECT_EQ(Start, Case.Start) << Case.StartByte << " " << Case.EndByte;
        EXPECT_EQ(End, Case.End) << Case.StartByte << " " << Case.EndByte;
    }
    // Positions in bytes; below 0 (a short sample's length - 8) is the start, not the end.
    struct
    {
        int32_t Bytes;
        ma_uint64 Frame;
    } const Offsets[] = {{4000, 1000}, {4003, 1000}, {-4, 0}, {100000000, 22050}};
    for (const auto& Offset : Offsets)
    {
        // The sample is first moved to frame 100, so that a later call which did nothing would
        // leave it there and fail, also in the case that expects 0.
        AIL_set_3D_sample_offset(Sample, 400);
        AIL_set_3D_sample_offset(Sample, Offset.Bytes);
        // No case expects 7, so a cursor that was never written shows up as a failure.
        ma_uint64 Frame = 7;
        ma_sound_get_cursor_in_pcm_frames(&Sample->Sound, &Frame);
        EXPECT_EQ(Frame, Offset.Frame) << Offset.Bytes;
    }
    AIL_release_3D_sample_handle(Sample);
}

TEST_F(LayerMix, A3DSampleStartsPausesAndPansByItsPosition)
{
    // Five cases take a second of sound each, and no loop count is set, so the data has to last
    // longer than five seconds.
    const FBytes Wave = Tone("tone.wav", "--rate 22050 --freq 1000 --seconds 6");
    FLowSample* Sample = AIL_allocate_3D_sample_handle(POSITIONAL_PROVIDER);
    ASSERT_TRUE(AIL_set_3D_sample_file(Sample, Wave.data(), static_cast<uint32_t>(Wave.size())));
    // A sample with a file that hasn't been started reports the same as one that has finished.
    EXPECT_EQ(AIL_3D_sample_status(Sample), SMP_DONE);
    AIL_set_3D_sample_volume(Sample, 127);
    AIL_start_3D_sample(Sample);
    EXPECT_EQ(AIL_3D_sample_status(Sample), SMP_PLAYING);
    // Pan = atan2(x, |z|) x 111.125 / (63 pi): a quarter turn pans to 0.882 of a side, whose far
    // channel keeps 0.118 of the level.
    struct
    {
        float X, Z;
        double RightOverLeft;
    } const Cases[] = {{0.f, 0.f, 1.0}, {0.f, -5.f, 1.0}, {-100.f, 0.f, 0.1180}, {100.f, 1.f, 1 / 0.1236},
                       {1.f, -1.f, 1 / 0.5590}};
    for (const auto& Case : Cases)
    {
        AIL_set_3D_position(Sample, Case.X, 0.f, Case.Z);
        const std::vector<double> M = MeasureSecond();
        // The tolerance is one percent of the expected ratio, since the ratios run from about 0.12
        // to about 8.
        EXPECT_NEAR(M[1] / M[0], Case.RightOverLeft, 0.01 * Case.RightOverLeft) << Case.X << " " << Case.Z;
    }
    // Unlike a quick sample, a paused 3D sample reports that it is stopped. The same start call
    // that began it sets it playing again, while a stop leaves it done.
    AIL_pause_3D_sample(Sample);
    EXPECT_EQ(AIL_3D_sample_status(Sample), SMP_STOPPED);
    AIL_start_3D_sample(Sample);
    EXPECT_EQ(AIL_3D_sample_status(Sample), SMP_PLAYING);
    AIL_stop_3D_sample(Sample);
    EXPECT_EQ(AIL_3D_sample_status(Sample), SMP_DONE);
    AIL_release_3D_sample_handle(Sample);
}

TEST_F(LayerMix, FilterCutoffsAreHeldToTheirRange)
{
    const FBytes Wave = Tone("tone.wav", "--rate 22050 --freq 1000 --seconds 3");
    FQuickSample* Quick = AIL_quick_load_mem(Wave.data(), static_cast<uint32_t>(Wave.size()));
    ASSERT_NE(Quick, nullptr);
    AIL_quick_set_volume(Quick, 127, 64);
    AIL_quick_play(Quick, 0);
    // This level, taken before any filter is set, is what both filtered levels below are measured
    // against.
    const double Unfiltered = MeasureSecond()[0];
    AIL_set_sample_filter(Quick->Sample, FILTER_LowPass);
    EXPECT_EQ(Quick->Sample->FilterKind, FILTER_LowPass);
    // The call returns the cutoff it applied, held to 10 through 21600 Hz: 5 becomes 10 and 30000
    // becomes 21600. With a low-pass in place the high-pass name and an unknown name return 0 and
    // leave the cutoff as it was. The row that asks for 5 must stay the last low-pass row, because
    // the level measured after the loop depends on it.
    struct
    {
        const char* Name;
        float Asked, Applied;
    } const Cases[] = {{"Lowpass Cutoff", 20000.f, 20000.f}, {"Lowpass Cutoff", 30000.f, 21600.f},
                       {"Lowpass Cutoff", 5.f, 10.f}, {"Highpass Cutoff", 500.f, 0.f}, {"Reverb", 100.f, 0.f}};
    for (const auto& Case : Cases)
        EXPECT_FLOAT_EQ(AIL_set_filter_sample_preference(Quick->Sample, Case.Name, Case.Asked), Case.Applied)
            << Case.Name << " " << Case.Asked;
    // The last cutoff in force is 10 Hz: the 1 kHz tone all but vanishes.
    EXPECT_LT(MeasureSecond()[0], Unfiltered / 100);
    // Changing the kind of filter also changes which name is accepted: "Highpass Cutoff", refused
    // above, now applies, with 5 raised to 10 again.
    AIL_set_sample_filter(Quick->Sample, FILTER_HighPass);
    EXPECT_FLOAT_EQ(AIL_set_filter_sample_preference(Quick->Sample, "Highpass Cutoff", 5.f), 10.f);
    EXPECT_NEAR(MeasureSecond()[0] / Unfiltered, 1.0, 0.02) << "a 10 Hz high-pass leaves 1 kHz alone";
    AIL_quick_unload(Quick);
}

TEST_F(LayerMix, AStreamPositionWrapsOnlyWhenItLoops)
{
    const std::string Path = Folder / "minute.wav";
    SoundTool("tone " + Path + " --rate 8000 --seconds 60");
    // The file lasts 60 seconds. With loop count 0 it repeats, and 70000 ms wraps to 10 s; with
    // loop count 1 the position stays at 70 s, past the end. A time below zero becomes the start.
    struct
    {
        int32_t LoopCount;
        int32_t Milliseconds;
        double Seconds;
    } const Cases[] = {{0, 70000, 10.0}, {1, 70000, 70.0}, {0, 30000, 30.0}, {1, -500, 0.0}};
    for (const auto& Case : Cases)
    {
        FLowStream* Stream = AIL_open_stream(Path.c_str());
        ASSERT_NE(Stream, nullptr) << AIL_last_error();
        EXPECT_EQ(AIL_stream_playback_rate(Stream), 8000);
        // A stream opens paused, so its position can be set before anything is heard.
        EXPECT_EQ(AIL_stream_status(Stream), SMP_STOPPED);
        // The loop count has to come first, because setting the position uses it to decide whether
        // to wrap.
        AIL_set_stream_loop_count(Stream, Case.LoopCount);
        AIL_set_stream_ms_position(Stream, Case.Milliseconds);
        // The mixer seeks when it next runs; until then the cursor is the time asked for.
        float Asked = -1.f;
        ma_sound_get_cursor_in_seconds(&Stream->Sound, &Asked);
        EXPECT_NEAR(Asked, Case.Seconds, 1e-3) << Case.LoopCount << " " << Case.Milliseconds;
        // The second argument is the pause itself: 0 lets the stream run and 1 holds it.
        AIL_pause_stream(Stream, 0);
        EXPECT_EQ(AIL_stream_status(Stream), SMP_PLAYING);
        AIL_pause_stream(Stream, 1);
        EXPECT_EQ(AIL_stream_status(Stream), SMP_STOPPED);
        AIL_close_stream(Stream);
    }
}

// Streams are named by program paths in Windows form, which find their file as the file manager
// does: backslashes, no drive, any case of the folders and the file.
TEST_F(LayerMix, AStreamOpensAWindowsFormPath)
{
    // The folder and the file are created as "Music" and "Theme.wav" and asked for as "MUSIC" and
    // "theme.WAV", so on a file system that minds case the path as given matches neither.
    std::filesystem::create_directories(Folder / "Music");
    SoundTool("tone " + (Folder / "Music") + "/Theme.wav --rate 11025 --seconds 0.5");
    std::string WindowsForm = Folder / "MUSIC";
    // This turns the slashes of the whole path, those of the test folder's own part included, so
    // no part of it is left in the host's form.
    std::replace(WindowsForm.begin(), WindowsForm.end(), '/', '\\');
    WindowsForm += "\\theme.WAV";
    FLowStream* Stream = AIL_open_stream(WindowsForm.c_str());
    ASSERT_NE(Stream, nullptr) << WindowsForm << ": " << AIL_last_error();
    EXPECT_EQ(AIL_stream_playback_rate(Stream), 11025);
    AIL_close_stream(Stream);
}

TEST_F(LayerMix, OperationsOnAbsentSamplesAndStreamsReportDone)
{
    // Two kinds of absence are tried: no object at all, and an object into which nothing was
    // loaded. The cast gives both entries of the list one type, which the loop needs.
    FQuickSample Empty;
    for (FQuickSample* Quick : {static_cast<FQuickSample*>(nullptr), &Empty})
    {
        AIL_quick_play(Quick, 0);
        AIL_quick_set_ms_position(Quick, 100);
        AIL_quick_set_volume(Quick, 100, 0);
        AIL_quick_set_speed(Quick, 8000);
        AIL_quick_pause(Quick);
        AIL_quick_resume(Quick);
        AIL_quick_halt(Quick);
        EXPECT_EQ(AIL_quick_status(Quick), QSTAT_DONE);
    }
    AIL_quick_unload(nullptr);
    // This handle is allocated but has no file set, and every call has to treat it like the null
    // one.
    FLowSample* Sample = AIL_allocate_3D_sample_handle(POSITIONAL_PROVIDER);
    for (FLowSample* Each : {static_cast<FLowSample*>(nullptr), Sample})
    {
        AIL_set_3D_sample_loop_count(Each, 0);
        AIL_set_3D_sample_loop_block(Each, 0, 100);
        AIL_set_3D_sample_offset(Each, 100);
        AIL_start_3D_sample(Each);
        AIL_set_3D_sample_volume(Each, 100);
        AIL_set_3D_sample_playback_rate(Each, 8000);
        AIL_set_3D_position(Each, 1.f, 0.f, 1.f);
        AIL_set_sample_filter(Each, FILTER_LowPass);
        // The low-pass was asked for one line above, yet without a sound there is nothing to
        // filter, so the cutoff applied is 0.
        EXPECT_EQ(AIL_set_filter_sample_preference(Each, "Lowpass Cutoff", 100.f), 0.f);
        AIL_pause_3D_sample(Each);
        AIL_stop_3D_sample(Each);
        EXPECT_EQ(AIL_3D_sample_status(Each), SMP_DONE);
        EXPECT_EQ(AIL_3D_sample_length(Each), 0u);
    }
    AIL_release_3D_sample_handle(Sample);
    AIL_release_3D_sample_handle(nullptr);
    // For streams only the null case is tried: each call must return without effect, and the
    // status is that of a finished stream.
    AIL_pause_stream(nullptr, 0);
    AIL_set_stream_ms_position(nullptr, 10);
    AIL_set_stream_volume(nullptr, 10);
    AIL_set_stream_pan(nullptr, 10);
    AIL_set_stream_loop_count(nullptr, 0);
    AIL_close_stream(nullptr);
    EXPECT_EQ(AIL_stream_status(nullptr), SMP_DONE);
}

TEST_F(LayerMix, EachFailureLeavesItsReason)
{
    const FBytes Garbage(64, 0x5A);
    FBytes Wave24 = Tone("tone.wav", "--rate 22050 --seconds 0.1");
    // In a plain 44-byte WAVE header the bits per sample are at bytes 34 and 35, low byte first.
    // Only the header changes; the samples stay 16-bit.
    Wave24[34] = 24; // bits per sample
    const std::string Missing = Folder / "missing.mp3";
    FSoundBytes Out;
    FWaveFormat Info;
    FLowSample* Sample = AIL_allocate_3D_sample_handle(POSITIONAL_PROVIDER);
    // Reason is the start of the message, not the whole of it, since a stream that can't be opened
    // adds a cause in brackets after the path. The calls capture by reference, so Sample has to
    // stay allocated until the loop is over.
    struct
    {
        const char* What;
        std::function<bool()> Fails;
        std::string Reason;
    } const Cases[] = {
        {"bytes no decoder knows", [&] { return !AIL_quick_load_mem(Garbage.data(), 64); }, "Can't decode the sound"},
        {"a 3-D file without RIFF", [&] { return !AIL_set_3D_sample_file(Sample, Garbage.data(), 64); }, "Not a wave file"},
        {"a provider that is not there", [&] { return !AIL_allocate_3D_sample_handle(7); }, "No such 3D provider"},
        {"opening that provider", [&] { return !AIL_open_3D_provider(3); }, "No such 3D provider"},
        {"a missing stream", [&] { return !AIL_open_stream(Missing.c_str()); }, "Can't open " + Missing + " ("},
        {"ADPCM of 24-bit PCM", [&] { return !AIL_compress_ADPCM(Wave24.data(), 64, Out); },
         "Only 8 and 16-bit PCM compresses to ADPCM"},
        {"WAVE information of garbage", [&] { return !AIL_WAV_info(Garbage.data(), 64, Info); }, "Not a wave file"},
    };
    for (const auto& Case : Cases)
    {
        // The text is emptied in place before each case. Two neighbouring cases expect "No such 3D
        // provider", and the second could otherwise pass on what the first one left.
        std::strcpy(const_cast<char*>(AIL_last_error()), "");
        EXPECT_TRUE(Case.Fails()) << Case.What;
        EXPECT_EQ(std::string(AIL_last_error()).substr(0, Case.Reason.size()), Case.Reason) << Case.What;
    }
    // The handle goes back while the driver is still open; the calls after the close test what
    // happens without one.
    AIL_release_3D_sample_handle(Sample);
    AIL_close_digital_driver();
    EXPECT_EQ(AIL_quick_load_mem(Wave24.data(), static_cast<uint32_t>(Wave24.size())), nullptr);
    EXPECT_STREQ(AIL_last_error(), "No audio device");
    // The file is missing as well, but the reason given is the device, so the driver is checked
    // before the path is tried.
    EXPECT_EQ(AIL_open_stream(Missing.c_str()), nullptr);
    EXPECT_STREQ(AIL_last_error(), "No audio device");
    EXPECT_EQ(AIL_allocate_3D_sample_handle(POSITIONAL_PROVIDER), nullptr);
    EXPECT_FALSE(AIL_open_3D_provider(POSITIONAL_PROVIDER));
}

// This test has no fixture, so it opens the driver itself and must close it again at the end.
TEST(LayerOutput, TheNullBackendOpensAndMasterVolumeScales)
{
    ASSERT_TRUE(AIL_open_digital_driver_null(2)) << AIL_last_error();
    ASSERT_NE(ma_engine_get_device(AIL_engine()), nullptr);
    // The volume is held to 0 through 127 and divided by 127: 63 gives about 0.496, 500 counts as
    // 127 and -3 as 0.
    struct
    {
        int32_t Volume;
        float Gain;
    } const Cases[] = {{127, 1.f}, {63, 63.f / 127.f}, {500, 1.f}, {-3, 0.f}};
    for (const auto& Case : Cases)
    {
        AIL_set_digital_master_volume(Case.Volume);
        EXPECT_FLOAT_EQ(ma_engine_get_volume(AIL_engine()), Case.Gain) << Case.Volume;
    }
    // The call points this at the layer's own table and returns the number of entries. The test
    // frees nothing, and the same pointer is used again for the filters.
    const FLayerProvider* Providers = nullptr;
    ASSERT_EQ(AIL_enumerate_3D_providers(Providers), 1);
    EXPECT_STREQ(Providers[0].Name, "Tessarc Positional Audio");
    EXPECT_TRUE(AIL_open_3D_provider(Providers[0].Id));
    EXPECT_EQ(AIL_3D_room_type(Providers[0].Id), -1);
    ASSERT_EQ(AIL_enumerate_filters(Providers), 2);
    EXPECT_STREQ(Providers[0].Name, "LowPass Filter");
    EXPECT_STREQ(Providers[1].Name, "HighPass Filter");
    // Two filters are listed, and 3 is the first number past the one that opens here.
    EXPECT_TRUE(AIL_open_filter(2));
    EXPECT_FALSE(AIL_open_filter(3));
    AIL_close_digital_driver();
    // Closing takes the engine away altogether, so a pointer from AIL_engine must not be kept
    // across a close.
    EXPECT_EQ(AIL_engine(), nullptr);
}
}
