// What the movie tests share: a scratch folder, the movie tool of tests/tools (ffmpeg and the
// hand-made Cinepak writer behind it), the log captured, and the file manager the player reads
// through.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "../Engine/ToolSupport.h"
#include "FFileManagerStd.h"
#include "VoFile.h"
#include "VoOutputDevice.h"

// A folder of this process's own, removed at the end.
class FMovieFolder
{
public:
    FMovieFolder()
        : Path(std::filesystem::temp_directory_path() /
               ("TarvexMovie" + std::to_string(getpid()) + "_" + std::to_string(Next++)))
    {
        std::filesystem::create_directories(Path);
    }
    ~FMovieFolder() { std::filesystem::remove_all(Path); }
    std::string operator/(const std::string& Name) const { return (Path / Name).string(); }

private:
    static inline int Next = 0;
    std::filesystem::path Path;
};

// Runs tests/tools/cinepak_movie.py with the arguments (ffmpeg's path is passed where it needs it).
inline void MovieTool(const std::string& Arguments)
{
    EXPECT_EQ(RunTool("cinepak_movie.py", Arguments), "") << Arguments;
}

// An ffmpeg movie of testsrc in Cinepak: Seconds long, of Size, with Sound (s16, u8, none,
// or mjpeg for MJPEG video) lasting SoundSeconds (0: as long as the video).
inline std::string FfmpegMovie(const FMovieFolder& Folder, const std::string& Name, const char* Seconds,
                               const char* Size, const char* Sound = "s16", const char* SoundSeconds = "0")
{
    const std::string Path = Folder / Name;
    MovieTool(std::string("intro ") + TARVEX_FFMPEG + " " + Path + " " + Seconds + " " + Size + " 15 " + Sound +
              (std::string(SoundSeconds) == "0" ? "" : std::string(" ") + SoundSeconds));
    return Path;
}

// A hand-made movie of the movie tool, by name.
inline std::string HandMadeMovie(const FMovieFolder& Folder, const std::string& Name)
{
    const std::string Path = Folder / (Name + ".avi");
    MovieTool("make " + Name + " " + Path);
    return Path;
}

// Collects what is logged while it lives, in place of the log, as "Category: text" lines.
class FMovieLogCapture : public FOutputDevice
{
public:
    FMovieLogCapture() : Previous(GLog) { GLog = this; }
    ~FMovieLogCapture() { GLog = Previous; }
    FMovieLogCapture(const FMovieLogCapture&) = delete;
    FMovieLogCapture& operator=(const FMovieLogCapture&) = delete;

    void Serialize(const char* V, FName Event) override
    {
        Text += std::string(Event == NAME_Warning ? "Warning: " : Event == NAME_Init ? "Init: " : "Log: ") + V + "\n";
    }

    bool Holds(const std::string& Line) const { return Text.find(Line + "\n") != std::string::npos; }

    std::string Text;

private:
    FOutputDevice* Previous;
};

// The player reads its file through the file manager.
inline void UseMovieFileManager()
{
    static FFileManagerStd FileManager;
    GFileManager = &FileManager;
}
