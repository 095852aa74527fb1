// A movie file as the intro player reads it, from memory: the chunk walk, then, for a file it
// would play, every frame decoded in file order into a picture of the movie's size, the sound
// pulled through the device's data callback to its end, and the clock asked for the frame at
// a few times. No window and no device: what the file steers is all here.
#include "FuzzSupport.h"

#include <algorithm>
#include <vector>

#include "Avi/VoAviFile.h"
#include "Cinepak/VoCinepak.h"
#include "Player/VoMovieClock.h"
#include "Player/VoMovieSound.h"

namespace
{
constexpr uint32_t CALLBACK_BYTES = 1 << 16; // what one call of the data callback may fill at most

// Pulls the whole sound through the data callback, as the device would.
void PlaySound(FMovieSound& Sound)
{
    ma_device Device{};
    Device.pUserData = &Sound;
    const uint32_t Frames = std::max<uint32_t>(1, CALLBACK_BYTES / Sound.BytesPerFrame);
    std::vector<uint8_t> Output(size_t(Frames) * Sound.BytesPerFrame);
    while (Sound.PlayedFrames < Sound.TotalFrames)
        MovieSoundCallback(&Device, Output.data(), nullptr, Frames);
    MovieSoundCallback(&Device, Output.data(), nullptr, Frames); // past the end: silence
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzCore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const int32_t Bytes = int32_t(std::min<size_t>(Size, INT32_MAX));
    FMovieInfo Info;
    if (!IsAviFile(Data, Bytes) || !WalkAviChunks(Data, Bytes, Info) || !HasCinepakVideo(Info))
        return 0;
    FCinepakDecoder Decoder(Info.Width, Info.Height);
    for (int32_t Frame = 0; Frame < Info.FrameOffsets.Num(); Frame++)
        if (Info.FrameSizes(Frame) > 0)
            Decoder.DecodeFrame(Data + Info.FrameOffsets(Frame), Info.FrameSizes(Frame));

    FMovieSound Sound(Info.AudioData.GetData(), Info.AudioData.Num(), Info.AudioChannels);
    const bool bSound = HasMovieSound(Info);
    if (bSound)
        PlaySound(Sound);
    const FMovieClock Clock{0, Info.FramesPerSecond, Info.FrameOffsets.Num(), bSound ? &Sound : nullptr,
                            Info.AudioRate};
    for (const uint64_t Now : {uint64_t{0}, uint64_t{1000000000}, uint64_t{1} << 62})
        Clock.TargetFrame(Now);
    return 0;
}
