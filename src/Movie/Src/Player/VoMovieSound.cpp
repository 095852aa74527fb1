/*
 * Feeds 16-bit PCM to a miniaudio device, which pulls frames on its own thread. Open hands the
 * device a pointer to the sound, not a copy. The sound and its data must therefore outlive the
 * device, which the destructor stops.
 */
#include "VoMovieSound.h"

#include <algorithm>
#include <cstring>

#include "Avi/VoAviFile.h"

// A trailing partial frame is dropped: 1003 stereo bytes give 250 frames. Zero channels give 0
// frames instead of a division by zero.
FMovieSound::FMovieSound(const uint8_t* InData, int32_t Bytes, int32_t Channels)
    : Data(InData), BytesPerFrame(uint32_t(Channels) * 2),
      TotalFrames(BytesPerFrame ? uint32_t(Bytes) / BytesPerFrame : 0)
{
}

void MovieSoundCallback(ma_device* Device, void* Output, const void*, ma_uint32 FrameCount)
{
    FMovieSound& Sound = *static_cast<FMovieSound*>(Device->pUserData);
    const uint32_t Played = Sound.PlayedFrames.load();
    // With 1000 frames in all, 900 played and 480 asked for, 100 are copied. The inner min keeps
    // the unsigned subtraction from wrapping.
    const uint32_t Count = std::min<uint32_t>(FrameCount, Sound.TotalFrames - std::min(Played, Sound.TotalFrames));
    if (Count)
        std::memcpy(Output, Sound.Data + size_t(Played) * Sound.BytesPerFrame, size_t(Count) * Sound.BytesPerFrame);
    Sound.PlayedFrames.exchange(Played + Count);
}

FMovieSoundDevice::~FMovieSoundDevice()
{
    // The device runs on the context, so it goes first.
    if (bHasDevice)
        ma_device_uninit(&Device);
    if (bHasContext)
        ma_context_uninit(&Context);
}

bool FMovieSoundDevice::Open(FMovieSound& Sound, const FMovieInfo& Info, bool bNullBackend)
{
    if (bNullBackend)
    {
        const ma_backend Null = ma_backend_null;
        bHasContext = ma_context_init(&Null, 1, nullptr, &Context) == MA_SUCCESS;
        if (!bHasContext)
            return false;
    }
    ma_device_config Config = ma_device_config_init(ma_device_type_playback);
    Config.playback.format = ma_format_s16;
    Config.playback.channels = ma_uint32(Info.AudioChannels);
    Config.sampleRate = ma_uint32(Info.AudioRate);
    Config.dataCallback = MovieSoundCallback;
    Config.pUserData = &Sound;
    bHasDevice = ma_device_init(bHasContext ? &Context : nullptr, &Config, &Device) == MA_SUCCESS;
    bStarted = bHasDevice && ma_device_start(&Device) == MA_SUCCESS;
    return bStarted;
}
