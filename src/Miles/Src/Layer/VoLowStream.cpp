// Streams: a miniaudio sound that decodes its file while it plays (music and speech).
#include <algorithm>
#include <cmath>
#include <string>

#include "VoLayerState.h"

#include "VoNativePath.h"

namespace
{
// The file's own sample rate, read by a decoder of its own; false with the reason when the file
// cannot be decoded.
ma_result ReadFileSampleRate(const char* Path, uint32_t& Rate)
{
    ma_decoder Decoder;
    const ma_result Result = ma_decoder_init_file(Path, nullptr, &Decoder);
    if (Result != MA_SUCCESS)
        return Result;
    Rate = Decoder.outputSampleRate;
    ma_decoder_uninit(&Decoder);
    return MA_SUCCESS;
}
}

// The name is a program path in Windows form ("..\\Music\\Theme.mp3"), found as the file manager
// finds files. A file that cannot be decoded is refused before a streaming sound is made for
// it: miniaudio's streaming sound that fails to open frees its stream while its job thread may
// still load it.
FLowStream* AIL_open_stream(const char* FileName)
{
    if (!LayerState().Opened)
    {
        SetLastError("No audio device");
        return nullptr;
    }
    const std::string Path = appNativePath(FileName).string();
    uint32_t Rate = 0;
    ma_result Result = ReadFileSampleRate(Path.c_str(), Rate);
    auto* Stream = new FLowStream;
    // The engine's resource manager decodes at the engine's rate and a stream is never pitched:
    // without the flag every frame would still pass a resampler at a ratio of one.
    if (Result == MA_SUCCESS)
        Result = ma_sound_init_from_file(&LayerState().Engine, Path.c_str(),
                                         MA_SOUND_FLAG_STREAM | MA_SOUND_FLAG_NO_SPATIALIZATION | MA_SOUND_FLAG_NO_PITCH,
                                         nullptr, nullptr, &Stream->Sound);
    if (Result != MA_SUCCESS)
    {
        SetLastError("Can't open %s (%s)", FileName, ma_result_description(Result));
        delete Stream;
        return nullptr;
    }
    Stream->SampleRate = Rate;
    return Stream;
}

void AIL_close_stream(FLowStream* Stream)
{
    if (!Stream)
        return;
    ma_sound_uninit(&Stream->Sound);
    delete Stream;
}

void AIL_pause_stream(FLowStream* Stream, int32_t Pause)
{
    if (!Stream)
        return;
    if (Pause == 1)
    {
        if (ma_sound_is_playing(&Stream->Sound))
        {
            ma_sound_stop(&Stream->Sound);
            Stream->PausedFlag = 1;
        }
    }
    else if (Pause == 0 && (!Stream->Started || Stream->PausedFlag))
    {
        ma_sound_start(&Stream->Sound);
        Stream->Started = 1;
        Stream->PausedFlag = 0;
    }
}

void AIL_set_stream_loop_count(FLowStream* Stream, int32_t LoopCount)
{
    if (Stream)
        ma_sound_set_looping(&Stream->Sound, LoopCount == 0);
}

// A looping stream wraps the position around its length.
void AIL_set_stream_ms_position(FLowStream* Stream, int32_t Milliseconds)
{
    if (!Stream)
        return;
    float Seconds = static_cast<float>(std::max(Milliseconds, 0)) / 1000.f;
    float Length = 0.f;
    if (Seconds > 0.f && ma_sound_get_length_in_seconds(&Stream->Sound, &Length) == MA_SUCCESS && Length > 0.f &&
        Length <= Seconds && ma_sound_is_looping(&Stream->Sound))
        Seconds = std::fmod(Seconds, Length);
    ma_sound_seek_to_second(&Stream->Sound, Seconds);
}

void AIL_set_stream_volume(FLowStream* Stream, int32_t Volume)
{
    if (Stream)
        ma_sound_set_volume(&Stream->Sound, LayerVolume(Volume));
}

void AIL_set_stream_pan(FLowStream* Stream, int32_t Pan)
{
    if (Stream)
        ma_sound_set_pan(&Stream->Sound, LayerPan(Pan));
}

int32_t AIL_stream_status(FLowStream* Stream)
{
    if (!Stream)
        return SMP_DONE;
    if (ma_sound_is_playing(&Stream->Sound))
        return SMP_PLAYING;
    return !Stream->Started || Stream->PausedFlag ? SMP_STOPPED : SMP_DONE;
}

int32_t AIL_stream_playback_rate(FLowStream* Stream)
{
    return Stream ? static_cast<int32_t>(Stream->SampleRate) : 0;
}
