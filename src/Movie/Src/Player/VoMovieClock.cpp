#include "VoMovieClock.h"

#include <algorithm>

#include "VoMovieSound.h"

int32_t FMovieClock::TargetFrame(uint64_t NowNs) const
{
    const uint32_t Played = Sound ? Sound->PlayedFrames.load() : 0;
    // Frames of sound times frames a second, then divided by the rate: 1470 x k sound frames at
    // 22050 Hz are exactly k frames at 15 a second.
    const double Frames = Sound && Played < Sound->TotalFrames
                              ? double(Played) * FramesPerSecond / AudioRate
                              : double(NowNs - StartNs) / 1e9 * FramesPerSecond;
    // A rate and scale from the file can put the frame past any int: clamped before it is one.
    return int32_t(std::clamp(Frames, 0.0, double(FrameCount)));
}
