// The movie's clock: the frame that belongs to now. While the device plays and the sound has
// frames left, the played sound frames tell the time; otherwise the wall clock since the start
// does, also after the sound ran out before the last frame.
#pragma once

#include <cstdint>

struct FMovieSound;

struct FMovieClock
{
    uint64_t StartNs;
    double FramesPerSecond;
    int32_t FrameCount;
    const FMovieSound* Sound; // null when no device plays
    int32_t AudioRate;

    // The frame to show at NowNs, from 0 up to the frame count (the end).
    int32_t TargetFrame(uint64_t NowNs) const;
};
