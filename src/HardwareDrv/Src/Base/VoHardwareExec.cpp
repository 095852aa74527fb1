// The hardware device's console commands in front of the render device's: "GetRes" and
// "RTDEBUG".
#include <SDL3/SDL.h>

#include "VoHardwareRenderDevice.h"
#include "VoParse.h"
#include "VoResolutions.h"
#include "VoText.h"

namespace
{
// Ascending by width, then height; the trim in OfferedResolutions drops entries from the front and
// so relies on this order.
constexpr FResolution FIXED_RESOLUTIONS[] = {
    {640, 480},   {800, 600},   {1024, 768},  {1280, 720},  {1280, 960},  {1280, 1024}, {1366, 768},  {1600, 900},
    {1600, 1200}, {1920, 1080}, {1920, 1200}, {2560, 1080}, {2560, 1440}, {3440, 1440}, {3840, 2160},
};
constexpr size_t MAX_OFFERED = 15;
constexpr FResolution UNKNOWN_DESKTOP{640, 480};

// The words of the traced shadows' debug views, in view order.
constexpr const char* TRACE_VIEWS[] = {"OFF", "SHADOW", "LIGHTS", "BVH", "AO"};

// The desktop of the display that holds the window, 640 x 480 when SDL cannot tell.
FResolution DesktopOf(SDL_Window* Window)
{
    // A null window skips the SDL calls, and SDL answers null when it has no mode; both end in
    // UNKNOWN_DESKTOP.
    const SDL_DisplayMode* Mode = Window ? SDL_GetDesktopDisplayMode(SDL_GetDisplayForWindow(Window)) : nullptr;
    return Mode && Mode->w > 0 && Mode->h > 0 ? FResolution{Mode->w, Mode->h} : UNKNOWN_DESKTOP;
}
}

std::vector<FResolution> OfferedResolutions(FResolution Desktop)
{
    std::vector<FResolution> Offered;
    for (const FResolution& Size : FIXED_RESOLUTIONS)
    {
        // A size must fit in both directions, and the desktop's own size is left out because it is
        // appended below. A 1920x1080 desktop keeps the eight sizes from 640x480 to 1600x900,
        // refuses 1600x1200 for its height, and ends with nine.
        if (Size.X <= Desktop.X && Size.Y <= Desktop.Y && !(Size == Desktop))
            Offered.push_back(Size);
    }
    if (Offered.size() > MAX_OFFERED)
        Offered.erase(Offered.begin(), Offered.end() - MAX_OFFERED);
    // Added after the trim, so the desktop is always offered, as the last entry, and the list is
    // never empty.
    Offered.push_back(Desktop);
    return Offered;
}

UBOOL UHardwareRenderDevice::Exec(const char* Cmd, FOutputDevice& Ar)
{
    // The base class answers first, so a command it handles never reaches the ones below.
    if (URenderDevice::Exec(Cmd, Ar))
        return 1;
    const char* Str = Cmd;
    if (ParseCommand(Str, "GetRes"))
    {
        // One write a size, so that a text device takes them as one line.
        const std::vector<FResolution> Offered = OfferedResolutions(DesktopOf(Window));
        // The space leads each size but the first: "640x480 800x600".
        for (size_t i = 0; i < Offered.size(); i++)
            Ar.Logf(i ? " %ix%i" : "%ix%i", Offered[i].X, Offered[i].Y);
        return 1;
    }
    if (ParseCommand(Str, "RTDEBUG"))
    {
        ExecTraceView(Str, Ar);
        // Handled even when the view was refused, since ExecTraceView has already logged why.
        return 1;
    }
    return 0;
}

void UHardwareRenderDevice::ExecTraceView(const char* Str, FOutputDevice& Ar)
{
    if (!TracedActive)
    {
        Ar.Log("RTDEBUG: ray-traced shadows are off");
        return;
    }
    char Word[64] = "";
    // Without a word the view stays as it is and is only reported.
    if (ParseToken(Str, Word, sizeof(Word), 0))
    {
        int32_t Chosen = -1;
        for (int32_t View = 0; View < int32_t(std::size(TRACE_VIEWS)); View++)
        {
            if (appStricmp(Word, TRACE_VIEWS[View]) == 0)
                Chosen = View;
        }
        if (Chosen < 0)
        {
            Ar.Log("RTDEBUG: OFF; SHADOW for what the shadows take off the light maps; LIGHTS for how many lights "
                   "a pixel traces; BVH for what the eye's rays hit; AO for the ambient occlusion alone");
            return;
        }
        // The index in TRACE_VIEWS is the stored value, so AO gives 4; an unknown word has
        // returned before this and changed nothing.
        TraceView = static_cast<uint8_t>(Chosen);
    }
    Ar.Logf("RTDEBUG %s", TRACE_VIEWS[TraceView]);
}
