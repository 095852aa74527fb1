// Samples: loading file bytes into a miniaudio sound, the 2-D sample operations and filters.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "VoLayerState.h"

namespace
{
// Stays below half the rate, the highest frequency the sampled sound can hold: 21600 Hz at 48000.
// It is the low-pass filter's first cutoff and the upper limit for both filters.
constexpr double LOW_PASS_CUTOFF_SHARE = 0.45; // of the engine's rate
// So low that a new high-pass filter lets nearly all audible sound through until its cutoff is
// raised.
constexpr double HIGH_PASS_CUTOFF = 10.0;
constexpr double LOWEST_CUTOFF = 10.0;
// Shared by creation and retuning, because miniaudio refuses to change a filter's order when it is
// reinitialised.
constexpr uint32_t FILTER_ORDER = 2;

void ReleaseFilter(FLowSample* Sample)
{
    if (Sample->FilterKind == FILTER_LowPass)
        ma_lpf_node_uninit(&Sample->LowPassNode, nullptr);
    else if (Sample->FilterKind == FILTER_HighPass)
        ma_hpf_node_uninit(&Sample->HighPassNode, nullptr);
    // Uninitialising the node detached the sound from it, which would leave the sound silent, so
    // it goes straight to the engine's endpoint again. Only a loaded sample has a sound to attach.
    if (Sample->FilterKind != FILTER_None && Sample->Pcm)
        ma_node_attach_output_bus(&Sample->Sound, 0, ma_engine_get_endpoint(&LayerState().Engine), 0);
    Sample->FilterKind = FILTER_None;
}

// Makes the filter node of the kind in the engine's graph; false when miniaudio cannot.
bool MakeFilterNode(FLowSample* Sample, uint32_t Kind)
{
    ma_engine& Engine = LayerState().Engine;
    // The filter takes the sound's output inside the graph, already converted to the engine's
    // channels and rate, so the file's own format doesn't matter here.
    const ma_uint32 Channels = ma_engine_get_channels(&Engine);
    const ma_uint32 Rate = ma_engine_get_sample_rate(&Engine);
    ma_node_graph* Graph = ma_engine_get_node_graph(&Engine);
    if (Kind == FILTER_LowPass)
    {
        const ma_lpf_node_config Config =
            ma_lpf_node_config_init(Channels, Rate, LOW_PASS_CUTOFF_SHARE * Rate, FILTER_ORDER);
        return ma_lpf_node_init(Graph, &Config, nullptr, &Sample->LowPassNode) == MA_SUCCESS;
    }
    const ma_hpf_node_config Config = ma_hpf_node_config_init(Channels, Rate, HIGH_PASS_CUTOFF, FILTER_ORDER);
    return ma_hpf_node_init(Graph, &Config, nullptr, &Sample->HighPassNode) == MA_SUCCESS;
}

ma_node* FilterNodeOf(FLowSample* Sample)
{
    // Call only while a filter is set: any kind other than low-pass yields the high-pass node.
    if (Sample->FilterKind == FILTER_LowPass)
        return &Sample->LowPassNode;
    return &Sample->HighPassNode;
}

FLowSample* SampleOf(FQuickSample* Quick)
{
    return Quick && Quick->Sample && Quick->Sample->Pcm ? Quick->Sample : nullptr;
}
}

void ReleaseLowSampleData(FLowSample* Sample)
{
    if (!Sample->Pcm)
        return;
    // The order follows who reads from whom: the filter from the sound, the sound from the buffer,
    // the buffer from Pcm. ReleaseFilter also needs Pcm still set to reattach the sound, and the
    // engine must still be open.
    ReleaseFilter(Sample);
    ma_sound_uninit(&Sample->Sound);
    ma_audio_buffer_uninit(&Sample->Buffer);
    std::free(Sample->Pcm);
    // Marks the sample empty, which makes a second release harmless and turns later operations
    // into no-ops.
    Sample->Pcm = nullptr;
    Sample->Frames = 0;
}

bool LoadLowSample(FLowSample* Sample, const void* Data, uint32_t Size)
{
    // The old sound goes first, so a failed load leaves the sample empty rather than with its
    // former sound. Its filter goes too and has to be set again after a load.
    ReleaseLowSampleData(Sample);
    FDecodedPcm Decoded;
    if (!AIL_decode_to_pcm16(Data, Size, Decoded))
        return false;
    // The buffer refers to the decoded samples without copying them, so they must live as long as
    // the buffer does.
    ma_audio_buffer_config Config =
        ma_audio_buffer_config_init(ma_format_s16, Decoded.Channels, Decoded.Frames, Decoded.Samples, nullptr);
    // The config initialiser takes no rate. Without this the engine would assume its own, and a
    // 22050 Hz sound would play too fast on a 48000 Hz engine.
    Config.sampleRate = Decoded.SampleRate;
    if (ma_audio_buffer_init(&Config, &Sample->Buffer) != MA_SUCCESS)
    {
        std::free(Decoded.Samples);
        SetLastError("Can't make an audio buffer");
        return false;
    }
    if (ma_sound_init_from_data_source(&LayerState().Engine, &Sample->Buffer, MA_SOUND_FLAG_NO_SPATIALIZATION, nullptr,
                                       &Sample->Sound) != MA_SUCCESS)
    {
        ma_audio_buffer_uninit(&Sample->Buffer);
        std::free(Decoded.Samples);
        SetLastError("Can't make a sound");
        return false;
    }
    // From here the sample owns the decoded memory; ReleaseLowSampleData frees it.
    Sample->Pcm = Decoded.Samples;
    Sample->Frames = Decoded.Frames;
    Sample->Channels = Decoded.Channels;
    Sample->SampleRate = Decoded.SampleRate;
    Sample->PlaybackRate = Decoded.SampleRate;
    Sample->Started = Sample->PausedFlag = 0;
    return true;
}

void SeekLowSample(FLowSample* Sample, uint64_t Frame)
{
    ma_sound_seek_to_pcm_frame(&Sample->Sound, std::min(Frame, Sample->Frames));
}

void StopLowSample(FLowSample* Sample)
{
    // Stopping alone keeps the position, so the seek is what makes the next start begin at frame
    // 0.
    ma_sound_stop(&Sample->Sound);
    ma_sound_seek_to_pcm_frame(&Sample->Sound, 0);
    // Started stays set, so a halted quick sample reports QSTAT_DONE and not QSTAT_LOADED.
    Sample->PausedFlag = 0;
}

void SetLowSampleRate(FLowSample* Sample, int32_t Hz)
{
    if (Hz <= 0)
        return;
    Sample->PlaybackRate = static_cast<uint32_t>(Hz);
    // The rate is reached by pitching: 44100 Hz for a 22050 Hz sound is a pitch of 2, twice as
    // fast and an octave higher.
    ma_sound_set_pitch(&Sample->Sound, static_cast<float>(Hz) / static_cast<float>(Sample->SampleRate));
}

FQuickSample* AIL_quick_load_mem(const void* Data, uint32_t Size)
{
    if (!LayerState().Opened)
    {
        SetLastError("No audio device");
        return nullptr;
    }
    auto* Quick = new FQuickSample{new FLowSample};
    if (LoadLowSample(Quick->Sample, Data, Size))
        return Quick;
    // Also right after a failed load: the sample is empty then, and both objects are deleted.
    AIL_quick_unload(Quick);
    return nullptr;
}

void AIL_quick_unload(FQuickSample* Quick)
{
    if (!Quick)
        return;
    if (Quick->Sample)
        ReleaseLowSampleData(Quick->Sample);
    delete Quick->Sample;
    delete Quick;
}

void AIL_quick_play(FQuickSample* Quick, int32_t LoopCount)
{
    FLowSample* Sample = SampleOf(Quick);
    if (!Sample)
        return;
    // Playing starts from frame 0 even when the sample is already playing or paused, so a position
    // has to be set after this call, not before.
    StopLowSample(Sample);
    ma_sound_set_looping(&Sample->Sound, LoopCount == 0);
    ma_sound_start(&Sample->Sound);
    Sample->Started = 1;
}

void AIL_quick_set_ms_position(FQuickSample* Quick, int32_t Milliseconds)
{
    // Counts in the sound's own rate, whatever speed is set: 1500 ms at 22050 Hz is frame 33075.
    // The product is 64 bits wide, so long positions don't overflow.
    if (FLowSample* Sample = SampleOf(Quick))
        SeekLowSample(Sample, uint64_t(std::max(Milliseconds, 0)) * Sample->SampleRate / 1000);
}

void AIL_quick_set_volume(FQuickSample* Quick, int32_t Volume, int32_t Pan)
{
    if (FLowSample* Sample = SampleOf(Quick))
    {
        ma_sound_set_volume(&Sample->Sound, LayerVolume(Volume));
        ma_sound_set_pan(&Sample->Sound, LayerPan(Pan));
    }
}

void AIL_quick_set_speed(FQuickSample* Quick, int32_t Hz)
{
    if (FLowSample* Sample = SampleOf(Quick))
        SetLowSampleRate(Sample, Hz);
}

int32_t AIL_quick_status(FQuickSample* Quick)
{
    FLowSample* Sample = SampleOf(Quick);
    // A paused sample isn't playing for miniaudio but hasn't ended either, so the flag keeps it
    // out of QSTAT_DONE and it reports QSTAT_PLAYING.
    if (!Sample || (Sample->Started && !Sample->PausedFlag && !ma_sound_is_playing(&Sample->Sound)))
        return QSTAT_DONE;
    return Sample->Started ? QSTAT_PLAYING : QSTAT_LOADED;
}

void AIL_quick_pause(FQuickSample* Quick)
{
    FLowSample* Sample = SampleOf(Quick);
    if (Sample && ma_sound_is_playing(&Sample->Sound))
    {
        ma_sound_stop(&Sample->Sound);
        Sample->PausedFlag = 1;
    }
}

void AIL_quick_resume(FQuickSample* Quick)
{
    FLowSample* Sample = SampleOf(Quick);
    if (Sample && Sample->PausedFlag)
    {
        ma_sound_start(&Sample->Sound);
        Sample->Started = 1;
        Sample->PausedFlag = 0;
    }
}

void AIL_quick_halt(FQuickSample* Quick)
{
    if (FLowSample* Sample = SampleOf(Quick))
        StopLowSample(Sample);
}

void AIL_set_sample_filter(FLowSample* Sample, uint32_t Kind)
{
    // Any other kind, FILTER_None included, leaves the current filter in place.
    if (!Sample || Kind == Sample->FilterKind || (Kind != FILTER_LowPass && Kind != FILTER_HighPass))
        return;
    // A sample has one filter at a time; this also sends the sound straight to the endpoint until
    // the new node is ready.
    ReleaseFilter(Sample);
    if (!Sample->Pcm)
        return;
    ma_node* Endpoint = ma_engine_get_endpoint(&LayerState().Engine);
    if (!MakeFilterNode(Sample, Kind))
    {
        ma_node_attach_output_bus(&Sample->Sound, 0, Endpoint, 0);
        return;
    }
    Sample->FilterKind = Kind;
    // The filter is joined to the endpoint before the sound is moved onto it, so the sound never
    // feeds a node that leads nowhere. Attaching replaces the sound's earlier connection.
    ma_node_attach_output_bus(FilterNodeOf(Sample), 0, Endpoint, 0);
    ma_node_attach_output_bus(&Sample->Sound, 0, FilterNodeOf(Sample), 0);
}

float AIL_set_filter_sample_preference(FLowSample* Sample, const char* Name, float Value)
{
    if (!Sample || Sample->FilterKind == FILTER_None || !Name)
        return 0.f;
    const bool LowPass = std::strcmp(Name, "Lowpass Cutoff") == 0;
    // The name has to fit the filter that is set: "Lowpass Cutoff" on a high-pass filter changes
    // nothing and returns 0.
    if ((LowPass && Sample->FilterKind != FILTER_LowPass) ||
        (!LowPass && (std::strcmp(Name, "Highpass Cutoff") != 0 || Sample->FilterKind != FILTER_HighPass)))
        return 0.f;
    ma_engine& Engine = LayerState().Engine;
    const ma_uint32 Channels = ma_engine_get_channels(&Engine);
    const ma_uint32 Rate = ma_engine_get_sample_rate(&Engine);
    // At 48000 Hz a request for 30000 becomes 21600 and one for 5 becomes 10. The caller gets the
    // value used, not the one asked for.
    const double Cutoff = std::clamp(double(Value), LOWEST_CUTOFF, LOW_PASS_CUTOFF_SHARE * Rate);
    if (LowPass)
    {
        const ma_lpf_config Config = ma_lpf_config_init(ma_format_f32, Channels, Rate, Cutoff, FILTER_ORDER);
        // Retunes the node in place, so its connections stay. Format and channel count have to
        // match those it was made with, and graph nodes work in 32-bit float.
        ma_lpf_node_reinit(&Config, &Sample->LowPassNode);
    }
    else
    {
        const ma_hpf_config Config = ma_hpf_config_init(ma_format_f32, Channels, Rate, Cutoff, FILTER_ORDER);
        ma_hpf_node_reinit(&Config, &Sample->HighPassNode);
    }
    return static_cast<float>(Cutoff);
}
