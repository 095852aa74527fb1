// The movie's sound: its 16-bit PCM data fed to a miniaudio playback device of the player's
// own from the device's thread. The data callback and the main thread share only the count
// of played frames, which the callback alone writes; the data and its sizes are fixed before
// the device starts and untouched until it is released.
#pragma once

#include <atomic>
#include <cstdint>

#include <miniaudio.h>

struct FMovieInfo;

struct FMovieSound
{
    FMovieSound(const uint8_t* InData, int32_t Bytes, int32_t Channels);

    const uint8_t* Data;
    uint32_t BytesPerFrame; // channels x 2
    uint32_t TotalFrames;
    std::atomic<uint32_t> PlayedFrames{0};
};

// Copies the next frames of the sound (User) to the output and counts them; what the sound
// no longer fills stays silent.
void MovieSoundCallback(ma_device* Device, void* Output, const void* Input, ma_uint32 FrameCount);

// The playback device, released with its owner.
class FMovieSoundDevice
{
public:
    FMovieSoundDevice() = default;
    FMovieSoundDevice(const FMovieSoundDevice&) = delete;
    FMovieSoundDevice& operator=(const FMovieSoundDevice&) = delete;
    ~FMovieSoundDevice();

    // Opens and starts a device of 16-bit samples at the sound's channels and rate, on
    // miniaudio's null backend when asked (tests); false when it cannot be made or started.
    bool Open(FMovieSound& Sound, const FMovieInfo& Info, bool bNullBackend);

    bool IsPlaying() const { return bStarted; }

private:
    ma_context Context{};
    ma_device Device{};
    bool bHasContext = false;
    bool bHasDevice = false;
    bool bStarted = false;
};
