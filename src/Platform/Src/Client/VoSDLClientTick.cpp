// The SDL client's tick and its one joystick or gamepad.
#include "Client/VoSDLClient.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_joystick.h>
#include <SDL3/SDL_stdinc.h>

#include "CoreGlobals.h"
#include "VoPumpEvents.h"
#include "VoText.h"
#include "Viewport/VoSDLViewport.h"

namespace
{
constexpr int32_t NAME_BUFFER = 256;
}

void UWindowsClient::CloseJoystick()
{
    // SDL_CloseGamepad also closes the joystick underneath; Joystick only borrows that handle, so
    // closing both would release it twice.
    if (Gamepad)
        SDL_CloseGamepad(Gamepad);
    else if (Joystick)
        SDL_CloseJoystick(Joystick);
    Gamepad = nullptr;
    Joystick = nullptr;
}

void UWindowsClient::OpenJoystick()
{
    if (Joystick || !JoysticksStarted)
        return;
    int Count = 0;
    SDL_JoystickID* Ids = SDL_GetJoysticks(&Count);
    // The scan stops at the first device that opens, in SDL's order: with UseJoystick set, a plain
    // stick listed before a gamepad wins. A gamepad that fails to open leaves Joystick null and
    // the scan goes on.
    for (int i = 0; Ids && i < Count && !Joystick; i++)
    {
        if (SDL_IsGamepad(Ids[i]))
        {
            Gamepad = SDL_OpenGamepad(Ids[i]);
            Joystick = Gamepad ? SDL_GetGamepadJoystick(Gamepad) : nullptr;
        }
        else if (UseJoystick)
            Joystick = SDL_OpenJoystick(Ids[i]);
    }
    SDL_free(Ids);
    if (!Joystick)
        return;
    char Name[NAME_BUFFER] = "";
    if (const char* Utf8 = SDL_GetJoystickName(Joystick))
        appUtf8ToAnsi(Utf8, Name, sizeof(Name));
    GLog->Logf("Detected joysticks: %i (%s%s)", Count, Name, Gamepad ? ", as a gamepad" : "");
}

void UWindowsClient::Tick()
{
    if (GJoystickRescan)
    {
        // Cleared before the scan, so a request raised during it waits for the next tick.
        GJoystickRescan = 0;
        if (Joystick && !SDL_JoystickConnected(Joystick))
        {
            GLog->Log("Joystick removed");
            CloseJoystick();
        }
        // Does nothing while the current device is still connected.
        OpenJoystick();
    }
    UWindowsViewport* Oldest = nullptr;
    for (int32_t i = 0; i < Viewports.Num(); i++)
    {
        UViewport* Each = Viewports(i);
        if (!Each->IsA(UWindowsViewport::StaticClass()))
            appErrorf("Cast of %s to %s failed", Each->GetName(), UWindowsViewport::StaticClass()->GetName());
        auto* Viewport = static_cast<UWindowsViewport*>(Each);
        check(!Viewport->HoldCount);
        if (!Viewport->Window && !(Viewport->BlitFlags & UViewport::BLIT_Temporary))
        {
            delete Viewport;
            // Deleting may change the list being walked, so the tick ends here and repaints
            // nothing.
            return;
        }
        const bool RealTime = Viewport->IsRealTime();
        // Viewports without a size are passed over, and a tie keeps the earlier one: of update
        // times 5.0, 4.8 and 4.8 the second is chosen.
        if (RealTime && Viewport->SizeX && Viewport->SizeY &&
            (!Oldest || Viewport->LastUpdateTime < Oldest->LastUpdateTime))
            Oldest = Viewport;
    }
    if (Oldest)
        Oldest->Repaint(1);
}
