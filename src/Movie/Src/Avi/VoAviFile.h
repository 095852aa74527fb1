// The AVI file as the player reads it: a walk over its RIFF chunks that gathers the first
// video stream's format, frame rate and frames, and the first sound stream's format and data.
// The index chunk is not used: frames play in file order.
#pragma once

#include <cstdint>

#include "VoTemplate.h"

// What the walk gathers from a file.
struct FMovieInfo
{
    int32_t VideoStream = -1; // stream indices, -1 while not found
    int32_t AudioStream = -1;
    uint32_t Compression = 0; // four-character code of the video format
    int32_t Width = 0;
    int32_t Height = 0; // taken as an absolute value
    double FramesPerSecond = 0.0;
    TArray<int32_t> FrameOffsets; // each video frame's data in the file, in file order
    TArray<int32_t> FrameSizes;
    int32_t AudioChannels = 0;
    int32_t AudioRate = 0;
    int32_t AudioBits = 0;
    int32_t AudioFormat = 0;
    TArray<uint8_t> AudioData; // the sound stream's data joined in file order
};

// Lists nest at most this deep below the file; the walk keeps its levels on a stack of its own.
inline constexpr int32_t MAX_AVI_LIST_DEPTH = 64;
// The largest picture played: its pixel buffer and texture are made from the file's sizes.
inline constexpr int64_t MAX_MOVIE_PIXELS = int64_t{4096} * 4096;

// Whether the bytes start as an AVI file: "RIFF", then "AVI " at offset 8.
bool IsAviFile(const uint8_t* Data, int32_t Size);

// Walks the chunks from offset 12 to the end of the file into Info; false when lists nest
// deeper than MAX_AVI_LIST_DEPTH.
bool WalkAviChunks(const uint8_t* Data, int32_t Size, FMovieInfo& Info);

// A Cinepak video stream with at least one frame and a picture of sizes above 0 and at most
// MAX_MOVIE_PIXELS pixels.
bool HasCinepakVideo(const FMovieInfo& Info);

// A sound stream of 16-bit PCM with channels, a rate and data.
bool HasMovieSound(const FMovieInfo& Info);
