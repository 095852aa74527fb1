// The SDL viewport's display commands.
#include "Viewport/VoSDLViewport.h"

#include <SDL3/SDL_video.h>

#include "CoreGlobals.h"
#include "VoParse.h"
#include "VoPawnClasses.h"
#include "VoText.h"

namespace
{
// Reported while ColorBytes is still 0: GetCurrentColorDepth then answers 2 * 8 = 16.
constexpr int32_t DEFAULT_COLOR_BYTES = 2;
constexpr int32_t CLASS_PATH_BUFFER = 256;

// The number at the text's start, and the text after the next 'x' or 'X' (its end without one).
const char* NextSize(const char* Text, int32_t& Value)
{
    Value = appAtoi(Text);
    while (*Text && *Text != 'x' && *Text != 'X')
        Text++;
    return *Text ? Text + 1 : Text;
}
}

UBOOL UWindowsViewport::Exec(const char* Cmd, FOutputDevice& Ar)
{
    // The base class is asked first, so a command it handles does not reach the ones below.
    if (UViewport::Exec(Cmd, Ar))
        return 1;
    if (ParseCommand(Cmd, "EndFullscreen"))
        EndFullscreen();
    else if (ParseCommand(Cmd, "ToggleFullscreen"))
        AttemptFullscreen();
    else if (ParseCommand(Cmd, "GetCurrentRes"))
        Ar.Logf("%ix%i", SizeX, SizeY);
    else if (ParseCommand(Cmd, "GetCurrentColorDepth"))
        Ar.Logf("%i", (ColorBytes ? ColorBytes : DEFAULT_COLOR_BYTES) * 8);
    else if (ParseCommand(Cmd, "GetColorDepths"))
        Ar.Log("16 32");
    else if (ParseCommand(Cmd, "GetCurrentRenderDevice"))
        Ar.Log(RenDev ? RenDev->GetClass()->GetPathText() : "");
    else if (ParseCommand(Cmd, "SetRenderDevice"))
        return ExecSetRenderDevice(Cmd, Ar);
    else if (ParseCommand(Cmd, "SetRes"))
        return ExecSetRes(Cmd);
    else if (ParseCommand(Cmd, "TakeFocus"))
    {
        if (Window)
            SDL_RaiseWindow(Window);
    }
    else if (!ParseCommand(Cmd, "Preferences"))
        return 0;
    // Preferences ends here as well: it is accepted and does nothing. A line that matches no
    // command has already returned 0.
    return 1;
}

UBOOL UWindowsViewport::ExecSetRenderDevice(const char* Args, FOutputDevice& Ar)
{
    // The class path is copied before the try, because TryRenderDevice deletes the old device
    // before it loads the new one.
    char Previous[CLASS_PATH_BUFFER] = "";
    if (RenDev)
        appStrncpy(Previous, RenDev->GetClass()->GetPathText(), sizeof(Previous));
    // Read before the first try, so that going back to the previous device asks for the mode the
    // viewport had at the start.
    const UBOOL Fullscreen = IsFullscreen();
    if (TryRenderDevice(Args, SizeX, SizeY, ColorBytes, Fullscreen))
    {
        Ar.Log("1");
        return 1;
    }
    TryRenderDevice(Previous, SizeX, SizeY, ColorBytes, Fullscreen);
    // A viewport left with neither the new nor the previous device cannot go on. The printed 1 or
    // 0 tells which was started; the return value is 1 in both cases.
    check(RenDev);
    Ar.Log("0");
    return 1;
}

// A size below 1 is refused here: a typed console line must not reach the resize's assertions.
UBOOL UWindowsViewport::ExecSetRes(const char* Args)
{
    int32_t Width = 0, Height = 0, Bits = 0;
    // Each call hands the rest of the text to the next: 800x600x32 gives 800, then 600, then 32.
    // With 800x600 the third call reads at the end of the text and Bits is 0.
    NextSize(NextSize(NextSize(Args, Width), Height), Bits);
    // Bits become bytes, 32 / 8 = 4; without a depth the present one stays.
    const int32_t Depth = Bits ? Bits / 8 : ColorBytes;
    if (Width < 1 || Height < 1 || !RenDev)
        return 1;
    UBOOL Done = 0;
    {
        FViewportHold Hold(this);
        Done = RenDev->SetRes(Width, Height, Depth, IsFullscreen());
    }
    // A refused size takes the viewport back to its windowed state.
    if (!Done)
        EndFullscreen();
    return 1;
}
