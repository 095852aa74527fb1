// 3-D samples: one per voice, owned by the positional provider. Positions are panned here;
// distances, velocity, obstruction and room are the subsystem's business.
#include <algorithm>
#include <cmath>

#include "VoLayerState.h"

#include <cstring>

namespace
{
// The angle off straight ahead (radians) to pan: 111.125 / (63 pi), so that a quarter turn
// pans to 0.88 of a side.
constexpr float PAN_SCALE = 111.125f / 197.92035f;

// Pcm is set only once a load has fully succeeded, so it also tells whether Sound and Buffer are
// initialised. The operations below pass through here and do nothing on a null or empty sample.
FLowSample* Loaded(FLowSample* Sample)
{
    return Sample && Sample->Pcm ? Sample : nullptr;
}

uint64_t BytesToFrames(const FLowSample* Sample, uint64_t Bytes)
{
    // Decoded sound is 16-bit, so a frame takes Channels * 2 bytes. Partial frames round down:
    // 1002 bytes of stereo are 250 frames. Offsets past the end become the end.
    return std::min<uint64_t>(Bytes / (uint64_t(Sample->Channels) * 2), Sample->Frames);
}
}

FLowSample* AIL_allocate_3D_sample_handle(uint32_t Provider)
{
    // The new sample is empty. Volume, pan, rate and looping act on the miniaudio sound that a
    // load creates, so they have to be set after AIL_set_3D_sample_file, and again after each
    // reload.
    if (Provider == POSITIONAL_PROVIDER && LayerState().Opened)
        return new FLowSample;
    SetLastError("No such 3D provider");
    return nullptr;
}

void AIL_release_3D_sample_handle(FLowSample* Sample)
{
    if (!Sample)
        return;
    ReleaseLowSampleData(Sample);
    delete Sample;
}

bool AIL_set_3D_sample_file(FLowSample* Sample, const void* Data, uint32_t Size)
{
    const auto* Bytes = static_cast<const uint8_t*>(Data);
    // The size test comes first because the second comparison reads up to byte 11.
    if (!Sample || !Bytes || Size < 12 || std::memcmp(Bytes, "RIFF", 4) != 0 || std::memcmp(Bytes + 8, "WAVE", 4) != 0)
    {
        SetLastError("Not a wave file");
        return false;
    }
    // The file spans its RIFF size + 8, never more than the bytes held.
    const uint64_t Stored = uint64_t(Bytes[4] | (Bytes[5] << 8) | (Bytes[6] << 16)) + (uint64_t(Bytes[7]) << 24) + 8;
    // Stored is 64 bits wide, so adding 8 to a RIFF size near 2^32 can't wrap, and the minimum
    // always fits 32 bits again.
    return LoadLowSample(Sample, Data, static_cast<uint32_t>(std::min<uint64_t>(Stored, Size)));
}

void AIL_set_3D_sample_loop_count(FLowSample* Sample, int32_t LoopCount)
{
    // A count of 0 loops without end; any other count, 3 for instance, plays the sound once.
    if ((Sample = Loaded(Sample)))
        ma_sound_set_looping(&Sample->Sound, LoopCount == 0);
}

void AIL_set_3D_sample_loop_block(FLowSample* Sample, int32_t StartByte, int32_t EndByte)
{
    if (!(Sample = Loaded(Sample)))
        return;
    const uint64_t Start = StartByte <= 0 ? 0 : BytesToFrames(Sample, uint64_t(StartByte));
    uint64_t End = EndByte <= 0 ? 0 : BytesToFrames(Sample, uint64_t(EndByte));
    // An end that is missing, negative or not after the start means the end of the sound. In mono,
    // bytes 2000 to 6000 loop frames 1000 to 3000, while 2000 to -1 loops from frame 1000 to the
    // last.
    if (End <= Start)
        End = Sample->Frames;
    ma_data_source_set_loop_point_in_pcm_frames(&Sample->Buffer, Start, End);
}

void AIL_set_3D_sample_offset(FLowSample* Sample, int32_t Bytes)
{
    // Negative offsets become 0 before the unsigned cast, which would turn them into huge ones.
    if ((Sample = Loaded(Sample)))
        SeekLowSample(Sample, BytesToFrames(Sample, uint64_t(std::max(Bytes, 0))));
}

void AIL_start_3D_sample(FLowSample* Sample)
{
    // A sample started and not paused is left alone, so repeated calls don't restart it. A paused
    // one goes on where it was, since ma_sound_stop doesn't rewind.
    if (!(Sample = Loaded(Sample)) || (Sample->Started && !Sample->PausedFlag))
        return;
    ma_sound_start(&Sample->Sound);
    Sample->Started = 1;
    Sample->PausedFlag = 0;
}

void AIL_stop_3D_sample(FLowSample* Sample)
{
    if ((Sample = Loaded(Sample)))
        StopLowSample(Sample);
}

void AIL_pause_3D_sample(FLowSample* Sample)
{
    // Only a playing sound is marked paused; otherwise a finished one would report SMP_STOPPED
    // instead of SMP_DONE.
    if ((Sample = Loaded(Sample)) && ma_sound_is_playing(&Sample->Sound))
    {
        ma_sound_stop(&Sample->Sound);
        Sample->PausedFlag = 1;
    }
}

int32_t AIL_3D_sample_status(FLowSample* Sample)
{
    if (!(Sample = Loaded(Sample)))
        return SMP_DONE;
    if (Sample->PausedFlag)
        return SMP_STOPPED;
    return ma_sound_is_playing(&Sample->Sound) ? SMP_PLAYING : SMP_DONE;
}

void AIL_set_3D_sample_volume(FLowSample* Sample, int32_t Volume)
{
    if ((Sample = Loaded(Sample)))
        ma_sound_set_volume(&Sample->Sound, LayerVolume(Volume));
}

void AIL_set_3D_sample_playback_rate(FLowSample* Sample, int32_t Hz)
{
    if ((Sample = Loaded(Sample)))
        SetLowSampleRate(Sample, Hz);
}

uint32_t AIL_3D_sample_length(FLowSample* Sample)
{
    // Bytes of the decoded PCM, not of the file: the same unit that offsets and loop blocks use.
    return (Sample = Loaded(Sample)) ? static_cast<uint32_t>(Sample->Frames * Sample->Channels * 2) : 0;
}

int32_t AIL_3D_sample_playback_rate(FLowSample* Sample)
{
    return (Sample = Loaded(Sample)) ? static_cast<int32_t>(Sample->PlaybackRate) : 0;
}

void AIL_set_3D_position(FLowSample* Sample, float X, float, float Z)
{
    if (!(Sample = Loaded(Sample)))
        return;
    // The absolute Z pans a sound behind the listener like one in front. X = 1 with Z = 1 or -1 is
    // an eighth of a turn, about 0.44 to the right; the listener's own position is centred.
    const float Pan = X == 0.f && Z == 0.f ? 0.f : std::atan2(X, std::fabs(Z)) * PAN_SCALE;
    ma_sound_set_pan(&Sample->Sound, std::clamp(Pan, -1.f, 1.f));
}

void AIL_set_3D_sample_distances(FLowSample*, float, float)
{
}

void AIL_set_3D_velocity(FLowSample*, float, float, float, float)
{
}

void AIL_set_3D_sample_obstruction(FLowSample*, float)
{
}
