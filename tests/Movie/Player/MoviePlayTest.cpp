// Playing movies in this process: SDL's dummy video driver, the sound device on miniaudio's
// null backend (which consumes sound frames in real time), movies made by ffmpeg and by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <SDL3/SDL.h>

#include "../MovieTestSupport.h"
#include "FConfigCacheIni.h"
#include "Player/VoMoviePlayer.h"
#include "VoCmdLine.h"
#include "VoConfig.h"
#include "VoMovie.h"

namespace
{
// One decoded frame as the player reports it.
struct FShownFrame
{
    int32_t Frame;
    uint32_t PlayedFrames;
};

// A movie played with the null backend, what it showed and how long it took.
struct FPlayed
{
    bool bResult = false;
    std::vector<FShownFrame> Frames;
    double Seconds = 0.0;
    std::string Log;
};

class MoviePlay : public testing::Test
{
protected:
    void SetUp() override
    {
        SetVideoDriver("dummy");
        UseMovieFileManager();
    }

    // SDL reads its own copy of the environment, made on first use.
    static void SetVideoDriver(const char* Name)
    {
        setenv("SDL_VIDEO_DRIVER", Name, 1);
        SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "SDL_VIDEO_DRIVER", Name, true);
    }

    // Plays the movie; Extra may add to the options (a frame observer of its own runs after the
    // recording one).
    FPlayed Play(const std::string& Path, bool bSound = true,
                 std::function<void(int32_t, uint32_t)> Extra = nullptr)
    {
        FPlayed Played;
        FMovieLogCapture Log;
        FMoviePlayOptions Options;
        Options.bSound = bSound;
        Options.bNullAudioBackend = true;
        Options.OnFrame = [&](int32_t Frame, uint32_t PlayedFrames) {
            Played.Frames.push_back({Frame, PlayedFrames});
            if (Extra)
                Extra(Frame, PlayedFrames);
        };
        const auto Begin = std::chrono::steady_clock::now();
        Played.bResult = PlayMovie(Path.c_str(), Options);
        Played.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin).count();
        Played.Log = Log.Text;
        return Played;
    }

    static void ExpectPlayedToTheEnd(const FPlayed& Played, int32_t FrameCount)
    {
        EXPECT_TRUE(Played.bResult) << Played.Log;
        ASSERT_FALSE(Played.Frames.empty()) << Played.Log;
        EXPECT_EQ(Played.Frames.back().Frame, FrameCount - 1);
        for (size_t i = 1; i < Played.Frames.size(); i++)
            EXPECT_GT(Played.Frames[i].Frame, Played.Frames[i - 1].Frame);
        EXPECT_NEAR(Played.Seconds, FrameCount / 15.0, 0.5) << Played.Log;
        EXPECT_EQ(Played.Log.find("Warning:"), std::string::npos) << Played.Log;
        EXPECT_EQ(Played.Log.find("skipped"), std::string::npos) << Played.Log;
    }

    FMovieFolder Folder;
};
}

// With sound, frame k is shown only once 1470 x k sound frames (15 frames a second at
// 22050 Hz) have played, and the movie lasts as long as its sound.
TEST_F(MoviePlay, TheSoundIsTheClock)
{
    const std::string Path = FfmpegMovie(Folder, "sound.avi", "2", "64x48");
    const FPlayed Played = Play(Path);
    ExpectPlayedToTheEnd(Played, 30);
    EXPECT_NE(Played.Log.find("Init: Movie " + Path + ": 64x48 Cinepak, 30 frames at 15.00 a second, with sound\n"),
              std::string::npos)
        << Played.Log;
    EXPECT_NE(Played.Log.find("Init: Movie: drawn by SDL's "), std::string::npos) << Played.Log;
    for (const FShownFrame& Shown : Played.Frames)
        EXPECT_GE(Shown.PlayedFrames, 1470u * uint32_t(Shown.Frame)) << "frame " << Shown.Frame;
    EXPECT_GT(Played.Frames.back().PlayedFrames, 0u);
}

// Without a sound stream, with 8-bit sound, or with the sound switched off ("NOSOUND"), the
// movie plays silently on the wall clock.
TEST_F(MoviePlay, SilentMoviesPlayOnTheWallClock)
{
    struct FCase
    {
        const char* Sound;
        bool bSoundOn;
        const char* Tail;
    };
    for (const FCase& Case : {FCase{"none", true, "\n"}, FCase{"u8", true, "\n"}, FCase{"s16", false, ", with sound\n"}})
    {
        SCOPED_TRACE(std::string(Case.Sound) + (Case.bSoundOn ? "" : " NOSOUND"));
        const std::string Path = FfmpegMovie(Folder, std::string(Case.Sound) + ".avi", "2", "32x32", Case.Sound);
        const FPlayed Played = Play(Path, Case.bSoundOn);
        ExpectPlayedToTheEnd(Played, 30);
        EXPECT_NE(Played.Log.find(": 32x32 Cinepak, 30 frames at 15.00 a second" + std::string(Case.Tail)),
                  std::string::npos)
            << Played.Log;
        for (const FShownFrame& Shown : Played.Frames)
            EXPECT_EQ(Shown.PlayedFrames, 0u);
    }
}

// A second of sound under two seconds of video: after the sound, the wall clock from the start
// takes over, so the movie still lasts two seconds.
TEST_F(MoviePlay, SoundShorterThanTheVideoHandsOverToTheWallClock)
{
    const std::string Path = FfmpegMovie(Folder, "short.avi", "2", "32x32", "s16", "1");
    const FPlayed Played = Play(Path);
    ExpectPlayedToTheEnd(Played, 30);
    for (const FShownFrame& Shown : Played.Frames)
        EXPECT_TRUE(Shown.Frame < 16 || Shown.PlayedFrames == 22050u) << "frame " << Shown.Frame;
}

// A sound device that cannot be made (300 channels): a warning, and the movie plays silently.
TEST_F(MoviePlay, WithoutADeviceItPlaysSilently)
{
    const FPlayed Played = Play(HandMadeMovie(Folder, "many-channels"));
    EXPECT_TRUE(Played.bResult);
    EXPECT_NE(Played.Log.find("Warning: Movie: no sound device; it plays without\n"), std::string::npos) << Played.Log;
    ASSERT_FALSE(Played.Frames.empty());
    EXPECT_EQ(Played.Frames.back().Frame, 14);
    EXPECT_EQ(Played.Frames.back().PlayedFrames, 0u);
}

namespace
{
Uint32 PushEvent(void* Event, SDL_TimerID, Uint32)
{
    SDL_PushEvent(static_cast<SDL_Event*>(Event));
    return 0;
}
}

// Events pushed from an SDL timer a fifth of a second into the movie: a key repeat goes on; the
// first key press, a mouse button, a close request and the quit event skip, logging the frames
// decoded by then.
TEST_F(MoviePlay, KeysButtonsAndClosingSkip)
{
    const std::string Path = FfmpegMovie(Folder, "skip.avi", "2", "32x32");
    struct FCase
    {
        const char* Name;
        Uint32 Type;
        bool bRepeat;
        bool bSkips;
    };
    const FCase Cases[] = {
        {"key repeat", SDL_EVENT_KEY_DOWN, true, false},
        {"key press", SDL_EVENT_KEY_DOWN, false, true},
        {"mouse button", SDL_EVENT_MOUSE_BUTTON_DOWN, false, true},
        {"close request", SDL_EVENT_WINDOW_CLOSE_REQUESTED, false, true},
        {"quit", SDL_EVENT_QUIT, false, true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        SDL_Event Event{};
        Event.type = Case.Type;
        Event.key.repeat = Case.bRepeat && Case.Type == SDL_EVENT_KEY_DOWN;
        Event.key.down = true;
        SDL_TimerID Timer = 0;
        const FPlayed Played = Play(Path, true, [&](int32_t, uint32_t) {
            if (!Timer)
                Timer = SDL_AddTimer(200, PushEvent, &Event);
        });
        ASSERT_NE(Timer, 0u) << SDL_GetError();
        SDL_RemoveTimer(Timer);
        EXPECT_TRUE(Played.bResult);
        ASSERT_FALSE(Played.Frames.empty());
        if (!Case.bSkips)
        {
            ExpectPlayedToTheEnd(Played, 30);
            continue;
        }
        const int32_t Decoded = Played.Frames.back().Frame + 1;
        EXPECT_LT(Decoded, 30);
        EXPECT_NE(Played.Log.find("Init: Movie: skipped at frame " + std::to_string(Decoded) + " of 30\n"),
                  std::string::npos)
            << Played.Log;
        EXPECT_LT(Played.Seconds, 1.5);
    }
}

// What is no movie of ours is refused with its reason, and nothing plays.
TEST_F(MoviePlay, RefusalsTellWhy)
{
    const std::string Eleven = Folder / "eleven.avi";
    std::ofstream(Eleven, std::ios::binary) << "RIFF\x04\0\0\0AVI";
    const std::string Wave = Folder / "wave.avi";
    std::ofstream(Wave, std::ios::binary) << std::string("RIFF\x04\0\0\0WAVE", 12);
    const std::string Mjpeg = FfmpegMovie(Folder, "mjpeg.avi", "0.4", "32x32", "mjpeg");
    const std::string NoFrames = HandMadeMovie(Folder, "no-frames");
    struct FCase
    {
        std::string Path;
        const char* Reason;
    };
    for (const FCase& Case : {FCase{Folder / "missing.avi", "not an AVI file"}, FCase{Eleven, "not an AVI file"},
                              FCase{Wave, "not an AVI file"}, FCase{Mjpeg, "no Cinepak video"},
                              FCase{NoFrames, "no Cinepak video"}})
    {
        SCOPED_TRACE(Case.Path);
        const FPlayed Played = Play(Case.Path);
        EXPECT_FALSE(Played.bResult);
        EXPECT_EQ(Played.Log, "Warning: Movie " + Case.Path + ": " + Case.Reason + "\n");
        EXPECT_TRUE(Played.Frames.empty());
    }
}

// SDL_VIDEO_DRIVER naming no driver: SDL's video cannot start, and the player says so.
TEST_F(MoviePlay, NoVideoNoMovie)
{
    const std::string Path = HandMadeMovie(Folder, "inter");
    SetVideoDriver("nosuchdriver");
    const FPlayed Played = Play(Path);
    SetVideoDriver("dummy");
    EXPECT_FALSE(Played.bResult);
    EXPECT_NE(Played.Log.find("Warning: Movie: SDL could not start its video: "), std::string::npos) << Played.Log;
    EXPECT_TRUE(Played.Frames.empty());
}

// "NOSOUND" on the command line and "StartupFullscreen" in the client's section.
TEST_F(MoviePlay, SettingsComeFromTheCommandLineAndTheIni)
{
    struct FCase
    {
        const char* CmdLine;
        const char* Ini;
        bool bSound;
        bool bFullscreen;
    };
    FConfigCache* const SavedConfig = GConfig;
    for (const FCase& Case : {FCase{"\"Tarvex\" TestMap", "", true, false},
                              FCase{"\"Tarvex\" -NOSOUND", "[ZivAru.WindowsClient]\nStartupFullscreen=True\n", false,
                                    true},
                              FCase{"\"Tarvex\" -nosound", "[ZivAru.WindowsClient]\nStartupFullscreen=False\n", false,
                                    false}})
    {
        SCOPED_TRACE(Case.CmdLine);
        std::ofstream(Folder / "Main.ini", std::ios::binary) << Case.Ini;
        std::ofstream(Folder / "User.ini", std::ios::binary) << "";
        FConfigCacheIni Config;
        Config.Init((Folder / "Main.ini").c_str(), (Folder / "User.ini").c_str());
        GConfig = &Config;
        appStoreCmdLine(Case.CmdLine);
        const FMoviePlayOptions Options = MovieOptionsFromSettings();
        EXPECT_EQ(Options.bSound, Case.bSound);
        EXPECT_EQ(Options.bFullscreen, Case.bFullscreen);
        EXPECT_FALSE(Options.bNullAudioBackend);
        GConfig = SavedConfig;
    }
    appStoreCmdLine("");
}
