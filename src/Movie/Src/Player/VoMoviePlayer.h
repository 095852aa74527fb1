// Playing a movie file with the settings given: what appPlayMovie reads from the command line
// and the configuration, and what the tests choose for themselves.
#pragma once

#include <cstdint>
#include <functional>

struct FMoviePlayOptions
{
    bool bFullscreen = false;
    bool bSound = true; // false: "NOSOUND"
    bool bNullAudioBackend = false; // tests: the device runs on miniaudio's null backend
    // Tests: called after each frame is decoded, with its index and the sound frames played
    // by then (0 without a playing device).
    std::function<void(int32_t Frame, uint32_t PlayedFrames)> OnFrame;
};

bool PlayMovie(const char* FileName, const FMoviePlayOptions& Options);

// The options of the running program: "NOSOUND" on the command line, "StartupFullscreen" of
// the client's section in the main ini.
FMoviePlayOptions MovieOptionsFromSettings();
