// The player: read the file, check it, open the window and the sound device, then show the
// frame the clock asks for until the last one is due or a skip is asked for.
#include "VoMoviePlayer.h"

#include <SDL3/SDL.h>

#include "Avi/VoAviFile.h"
#include "Cinepak/VoCinepak.h"
#include "VoMovieClock.h"
#include "VoMovieSound.h"
#include "VoMovieWindow.h"

#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoConfig.h"
#include "VoFile.h"
#include "VoMovie.h"
#include "VoOutputDevice.h"
#include "VoParse.h"

namespace
{
// Reads and checks the file; false with the warning that tells why.
bool ReadMovie(const char* FileName, TArray<uint8_t>& File, FMovieInfo& Info)
{
    // IsAviFile also makes sure of the 12 bytes that the chunk walk skips at the start.
    if (!appLoadFileToArray(File, FileName, GFileManager) || !IsAviFile(File.GetData(), File.Num()))
    {
        GLog->Logf(NAME_Warning, "Movie %s: not an AVI file", FileName);
        return false;
    }
    // Lists nested too deep end here too, with the same warning as a missing or unusable video
    // stream.
    if (!WalkAviChunks(File.GetData(), File.Num(), Info) || !HasCinepakVideo(Info))
    {
        GLog->Logf(NAME_Warning, "Movie %s: no Cinepak video", FileName);
        return false;
    }
    return true;
}

// Decodes the frames after Shown up to Target in order (empty ones are skipped).
void DecodeUpTo(FCinepakDecoder& Decoder, const TArray<uint8_t>& File, const FMovieInfo& Info, int32_t Shown,
                int32_t Target)
{
    // Each frame draws over the picture and codebooks left by the one before, so late frames are
    // decoded even though they are not shown: from Shown 3 to Target 6 it decodes 4, 5 and 6. An
    // empty frame may sit at the very end of the file, where its offset is no valid index.
    for (int32_t Frame = Shown + 1; Frame <= Target; Frame++)
        if (Info.FrameSizes(Frame) > 0)
            Decoder.DecodeFrame(&File(Info.FrameOffsets(Frame)), Info.FrameSizes(Frame));
}

void PlayFrames(FMovieWindow& Window, const TArray<uint8_t>& File, const FMovieInfo& Info, const FMovieSound* Sound,
                const FMoviePlayOptions& Options)
{
    FCinepakDecoder Decoder(Info.Width, Info.Height);
    const int32_t FrameCount = Info.FrameOffsets.Num();
    const FMovieClock Clock{SDL_GetTicksNS(), Info.FramesPerSecond, FrameCount, Sound, Info.AudioRate};
    // Starting at -1 makes frame 0 count as new.
    int32_t Shown = -1;
    for (;;)
    {
        const bool bSkip = Window.TakeSkipRequests();
        const int32_t Target = Clock.TargetFrame(SDL_GetTicksNS());
        // A target equal to FrameCount means the end and is no frame index, so nothing is decoded
        // for it.
        if (Target < FrameCount)
        {
            if (Shown < Target)
            {
                DecodeUpTo(Decoder, File, Info, Shown, Target);
                Shown = Target;
                Window.Update(Decoder.GetPixels());
                if (Options.OnFrame)
                    Options.OnFrame(Shown, Sound ? Sound->PlayedFrames.load() : 0);
            }
            else
                SDL_Delay(1);
            // Presented on every pass before the end, also when the frame has not changed.
            Window.Present();
        }
        // Tested after drawing, so a skip still leaves the due frame decoded and counted in the
        // log.
        if (bSkip)
        {
            GLog->Logf(NAME_Init, "Movie: skipped at frame %i of %i", Shown + 1, FrameCount);
            return;
        }
        if (Target >= FrameCount)
            return;
    }
}
}

// Returns false only before playback begins; a skipped movie or a missing sound device still
// counts as played. File must stay unchanged throughout, since Info holds offsets into it.
bool PlayMovie(const char* FileName, const FMoviePlayOptions& Options)
{
    TArray<uint8_t> File;
    FMovieInfo Info;
    if (!ReadMovie(FileName, File, Info))
        return false;
    const bool bHasSound = HasMovieSound(Info);
    GLog->Logf(NAME_Init, "Movie %s: %ix%i Cinepak, %i frames at %.2f a second%s", FileName, Info.Width, Info.Height,
               Info.FrameOffsets.Num(), Info.FramesPerSecond, bHasSound ? ", with sound" : "");
    // The window outlives the device: the device is released first.
    FMovieWindow Window;
    if (!Window.Open(Info.Width, Info.Height, Options.bFullscreen))
        return false;
    // Declared before the device so that it is destroyed after it; it is built on Info's sound
    // data, which must stay in place as long.
    FMovieSound Sound(Info.AudioData.GetData(), Info.AudioData.Num(), Info.AudioChannels);
    FMovieSoundDevice Device;
    // The order of the tests keeps the warning for a device that failed to open, not for a silent
    // movie or sound turned off.
    if (bHasSound && Options.bSound && !Device.Open(Sound, Info, Options.bNullAudioBackend))
        GLog->Log(NAME_Warning, "Movie: no sound device; it plays without");
    // Without a playing device the null makes the clock run on wall time.
    PlayFrames(Window, File, Info, Device.IsPlaying() ? &Sound : nullptr, Options);
    return true;
}

FMoviePlayOptions MovieOptionsFromSettings()
{
    // The options not set here, such as OnFrame and bNullAudioBackend, keep their defaults.
    FMoviePlayOptions Options;
    UBOOL bFullscreen = 0;
    GConfig->GetBool("ZivAru.WindowsClient", "StartupFullscreen", bFullscreen);
    Options.bFullscreen = bFullscreen;
    Options.bSound = !ParseParam(appCmdLine(), "NOSOUND");
    return Options;
}

bool appPlayMovie(const char* FileName)
{
    return PlayMovie(FileName, MovieOptionsFromSettings());
}
