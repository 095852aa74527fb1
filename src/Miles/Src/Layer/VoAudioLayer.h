// The audio low layer: one digital output, 2-D samples made from sound files in memory, 3-D
// samples owned by the positional provider, streams that decode a file while it plays, filter
// providers and a last-error text, in the shape of a classic sample-and-stream sound library.
//
// Rules of the layer:
// - Everything is called from the main thread. miniaudio mixes, decodes, resamples and filters
//   on its device thread; the setters of volume, pan, pitch and position reach it through
//   miniaudio's atomic fields. The layer takes no locks.
// - Panning and attenuation are the audio subsystem's: miniaudio's spatialisation is off for
//   every sound.
// - Every failing operation formats its reason into the last error (AIL_last_error), which
//   keeps at most 255 characters. An operation on an absent sample or stream does nothing and
//   its status reports it done.
// - Sound bytes and the memory handed out (AIL_mem_alloc_lock) come from the process heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include <miniaudio.h>

#include "VoSoundFormat.h"

// A 2-D or 3-D sample: decoded 16-bit PCM played by a miniaudio sound over an audio buffer.
struct FLowSample
{
    ma_sound Sound{};
    ma_audio_buffer Buffer{};
    int16_t* Pcm = nullptr; // interleaved; null while the sample holds no data
    uint64_t Frames = 0;
    uint32_t Channels = 0;
    uint32_t SampleRate = 0;   // the data's own rate
    uint32_t PlaybackRate = 0; // the rate asked for last (Hz)
    uint32_t Started = 0;
    uint32_t PausedFlag = 0;
    uint32_t FilterKind = 0; // FILTER_None, FILTER_LowPass or FILTER_HighPass
    ma_lpf_node LowPassNode{};
    ma_hpf_node HighPassNode{};
};

// A 2-D sample as the subsystem holds it: a holder allocated apart from its sample.
struct FQuickSample
{
    FLowSample* Sample = nullptr;
};

// A sound that decodes its file while it plays.
struct FLowStream
{
    ma_sound Sound{};
    uint32_t SampleRate = 0; // 0 when it could not be read
    uint32_t Started = 0;
    uint32_t PausedFlag = 0;
};

struct FLayerProvider
{
    uint32_t Id;
    const char* Name;
};

inline constexpr uint32_t POSITIONAL_PROVIDER = 1;
inline constexpr uint32_t FILTER_None = 0;
inline constexpr uint32_t FILTER_LowPass = 1;
inline constexpr uint32_t FILTER_HighPass = 2;

// Status of a 2-D sample.
inline constexpr int32_t QSTAT_DONE = 1;
inline constexpr int32_t QSTAT_LOADED = 2;
inline constexpr int32_t QSTAT_PLAYING = 3;
// Status of a 3-D sample or a stream.
inline constexpr int32_t SMP_DONE = 2;
inline constexpr int32_t SMP_PLAYING = 4;
inline constexpr int32_t SMP_STOPPED = 8;

// Output.
bool AIL_open_digital_driver(uint32_t Channels);
void AIL_close_digital_driver();
void AIL_set_digital_master_volume(int32_t Volume); // 0 ... 127
const char* AIL_last_error();
void* AIL_mem_alloc_lock(size_t Size); // size 0 counts as 1
void AIL_mem_free_lock(void* Memory);

// Providers: one positional provider (no room effect) and the two filters.
int32_t AIL_enumerate_3D_providers(const FLayerProvider*& Providers);
bool AIL_open_3D_provider(uint32_t Id);
void AIL_close_3D_provider(uint32_t Id);
int32_t AIL_3D_room_type(uint32_t Id); // -1: no room effect
int32_t AIL_enumerate_filters(const FLayerProvider*& Filters);
bool AIL_open_filter(uint32_t Id);

// 2-D samples. Loop count 0 loops endlessly.
FQuickSample* AIL_quick_load_mem(const void* Data, uint32_t Size);
void AIL_quick_unload(FQuickSample* Quick);
void AIL_quick_play(FQuickSample* Quick, int32_t LoopCount);
void AIL_quick_set_ms_position(FQuickSample* Quick, int32_t Milliseconds);
void AIL_quick_set_volume(FQuickSample* Quick, int32_t Volume, int32_t Pan); // 0 ... 127; pan 0 left, 64 centre
void AIL_quick_set_speed(FQuickSample* Quick, int32_t Hz);
int32_t AIL_quick_status(FQuickSample* Quick);
void AIL_quick_pause(FQuickSample* Quick);
void AIL_quick_resume(FQuickSample* Quick);
void AIL_quick_halt(FQuickSample* Quick);

// Filters of a sample: FILTER_LowPass or FILTER_HighPass, and the cutoff of the one in use
// ("Lowpass Cutoff" or "Highpass Cutoff"); returns the cutoff applied, 0 when none was.
void AIL_set_sample_filter(FLowSample* Sample, uint32_t Kind);
float AIL_set_filter_sample_preference(FLowSample* Sample, const char* Name, float Value);

// 3-D samples.
FLowSample* AIL_allocate_3D_sample_handle(uint32_t Provider);
void AIL_release_3D_sample_handle(FLowSample* Sample);
bool AIL_set_3D_sample_file(FLowSample* Sample, const void* Data, uint32_t Size);
void AIL_set_3D_sample_loop_count(FLowSample* Sample, int32_t LoopCount);
void AIL_set_3D_sample_loop_block(FLowSample* Sample, int32_t StartByte, int32_t EndByte);
// A position below 0 (a sample under 8 bytes asked for its length - 8) counts as 0.
void AIL_set_3D_sample_offset(FLowSample* Sample, int32_t Bytes);
void AIL_start_3D_sample(FLowSample* Sample);
void AIL_stop_3D_sample(FLowSample* Sample);
void AIL_pause_3D_sample(FLowSample* Sample);
int32_t AIL_3D_sample_status(FLowSample* Sample);
void AIL_set_3D_sample_volume(FLowSample* Sample, int32_t Volume);
void AIL_set_3D_sample_playback_rate(FLowSample* Sample, int32_t Hz);
uint32_t AIL_3D_sample_length(FLowSample* Sample); // bytes of 16-bit data
int32_t AIL_3D_sample_playback_rate(FLowSample* Sample);
void AIL_set_3D_position(FLowSample* Sample, float X, float Y, float Z); // listener coordinates
// Accepted and ignored: the subsystem attenuates itself, and there is no room effect.
void AIL_set_3D_sample_distances(FLowSample* Sample, float MaxDistance, float MinDistance);
void AIL_set_3D_velocity(FLowSample* Sample, float X, float Y, float Z, float Magnitude);
void AIL_set_3D_sample_obstruction(FLowSample* Sample, float Obstruction);
void AIL_set_3D_room_type(uint32_t Provider, int32_t RoomType);

// Streams.
FLowStream* AIL_open_stream(const char* FileName);
void AIL_close_stream(FLowStream* Stream);
void AIL_pause_stream(FLowStream* Stream, int32_t Pause); // 1 pauses, 0 starts or resumes
void AIL_set_stream_loop_count(FLowStream* Stream, int32_t LoopCount);
void AIL_set_stream_ms_position(FLowStream* Stream, int32_t Milliseconds);
void AIL_set_stream_volume(FLowStream* Stream, int32_t Volume);
void AIL_set_stream_pan(FLowStream* Stream, int32_t Pan);
int32_t AIL_stream_status(FLowStream* Stream);
int32_t AIL_stream_playback_rate(FLowStream* Stream);

// Formats. The files made here come from the process heap; AIL_mem_free_lock releases them.
bool AIL_WAV_info(const void* Data, uint32_t Size, FWaveFormat& Info);
ESoundFileType AIL_file_type(const void* Data, uint32_t Size);
bool AIL_compress_ADPCM(const void* Data, uint32_t Size, FSoundBytes& Result);
bool AIL_decompress_ADPCM(const void* Data, uint32_t Size, FSoundBytes& Result);
bool AIL_decompress_ASI(const void* Data, uint32_t Size, FSoundBytes& Result); // MP3

// A sound file decoded to interleaved 16-bit PCM (std::free releases Samples).
struct FDecodedPcm
{
    int16_t* Samples = nullptr;
    uint64_t Frames = 0;
    uint32_t Channels = 0;
    uint32_t SampleRate = 0;
};
// Decodes the whole file, or its first MaxFrames frames.
bool AIL_decode_to_pcm16(const void* Data, uint32_t Size, FDecodedPcm& Result, uint64_t MaxFrames = UINT64_MAX);

// Test hooks. The product opens the output with miniaudio's defaults; tests mix into an engine
// without a device at a rate of their own (and pull the mix with ma_engine_read_pcm_frames), or
// open miniaudio's null backend where they need a device's timing. A test program may make
// AIL_open_digital_driver open one backend only: the null one, or one the system lacks, whose
// context fails as a missing sound card does.
bool AIL_open_digital_driver_offline(uint32_t Channels, uint32_t SampleRate);
bool AIL_open_digital_driver_null(uint32_t Channels);
void AIL_set_device_backend(ma_backend Backend);
ma_engine* AIL_engine();
