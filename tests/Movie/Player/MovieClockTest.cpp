// The movie's clock: sound frames while the device plays and has sound left, the wall clock
// from the start otherwise, and never a frame past the end.
#include <gtest/gtest.h>

#include <vector>

#include "Player/VoMovieClock.h"
#include "Player/VoMovieSound.h"

namespace
{
constexpr uint64_t Second = 1000000000;
constexpr uint64_t Start = 5 * Second;
}

// At 15 frames a second and 22050 Hz a frame lasts 1470 sound frames: frame k shows once
// 1470 x k of them have played, not one sound frame earlier.
TEST(MovieClock, SoundFramesTellTheFrame)
{
    std::vector<uint8_t> Data(2 * 22050 * 2);
    FMovieSound Sound(Data.data(), int32_t(Data.size()), 1);
    ASSERT_EQ(Sound.TotalFrames, 44100u);
    const FMovieClock Clock{Start, 15.0, 30, &Sound, 22050};
    for (uint32_t K = 1; K < 30; K++)
    {
        SCOPED_TRACE(K);
        Sound.PlayedFrames = 1470 * K - 1;
        EXPECT_EQ(Clock.TargetFrame(Start + 100 * Second), int32_t(K) - 1);
        Sound.PlayedFrames = 1470 * K;
        EXPECT_EQ(Clock.TargetFrame(Start), int32_t(K));
    }
}

// Once the sound has run out before the last frame, the wall clock since the start decides,
// not the sound's end.
TEST(MovieClock, SoundShorterThanTheVideoSwitchesToTheWallClock)
{
    std::vector<uint8_t> Data(22050 * 2);
    FMovieSound Sound(Data.data(), int32_t(Data.size()), 1);
    const FMovieClock Clock{Start, 15.0, 30, &Sound, 22050};
    Sound.PlayedFrames = 22049;
    EXPECT_EQ(Clock.TargetFrame(Start + Second / 10), 14);
    Sound.PlayedFrames = 22050;
    EXPECT_EQ(Clock.TargetFrame(Start + Second / 10), 1);
    EXPECT_EQ(Clock.TargetFrame(Start + 3 * Second / 2), 22);
}

TEST(MovieClock, WithoutSoundTheWallClockDecides)
{
    const FMovieClock Clock{Start, 15.0, 30, nullptr, 0};
    EXPECT_EQ(Clock.TargetFrame(Start), 0);
    EXPECT_EQ(Clock.TargetFrame(Start + Second / 15 - 1), 0);
    EXPECT_EQ(Clock.TargetFrame(Start + Second), 15);
    EXPECT_EQ(Clock.TargetFrame(Start + 2 * Second), 30);
}

// A rate and scale from the file may make a frame index past any int: it ends at the frame
// count.
TEST(MovieClock, TheFrameNeverPassesTheEnd)
{
    const FMovieClock Fast{Start, 4294967295.0, 30, nullptr, 0};
    EXPECT_EQ(Fast.TargetFrame(Start + 1000 * Second), 30);
    std::vector<uint8_t> Data(8);
    FMovieSound Sound(Data.data(), int32_t(Data.size()), 1);
    Sound.PlayedFrames = 3;
    const FMovieClock Loud{Start, 4294967295.0, 7, &Sound, 1};
    EXPECT_EQ(Loud.TargetFrame(Start), 7);
}
