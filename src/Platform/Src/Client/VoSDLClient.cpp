// The SDL client's start, settings, viewports and end.
#include "Client/VoSDLClient.h"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_version.h>
#include <SDL3/SDL_video.h>

#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoEngine.h"
#include "VoParse.h"
#include "VoPawnClasses.h"
#include "VoPumpEvents.h"
#include "VoText.h"
#include "Viewport/VoSDLViewport.h"

namespace
{
// SDL's subsystem numbers as the client asks for them.
constexpr SDL_InitFlags INIT_VIDEO = 0x20;
constexpr SDL_InitFlags INIT_GAMEPAD = 0x2000;
static_assert(INIT_VIDEO == SDL_INIT_VIDEO && INIT_GAMEPAD == SDL_INIT_GAMEPAD);
// The size "defaultres" asks for, in a window and in full screen.
constexpr int32_t DEFAULT_RES_X = 640;
constexpr int32_t DEFAULT_RES_Y = 480;
constexpr int32_t NAME_BUFFER = 256;
constexpr const char* METRICS_NAMES[] = {"Off", "Normal", "High"};

void RouteViewportEvent(void* Viewport, const SDL_Event& Event)
{
    // The void pointer carries no type, so it must have been stored as a UWindowsViewport pointer
    // for this cast to hold.
    static_cast<UWindowsViewport*>(Viewport)->HandleEvent(Event);
}

// "Display %i: ..." for each display with a desktop mode.
void LogDisplays()
{
    int Count = 0;
    SDL_DisplayID* Displays = SDL_GetDisplays(&Count);
    const SDL_DisplayID Primary = SDL_GetPrimaryDisplay();
    // A failed query gives a null list, which skips the loop; SDL_free accepts null.
    for (int i = 0; Displays && i < Count; i++)
    {
        const SDL_DisplayMode* Mode = SDL_GetDesktopDisplayMode(Displays[i]);
        if (!Mode)
            continue;
        char Name[NAME_BUFFER] = "";
        if (const char* Utf8 = SDL_GetDisplayName(Displays[i]))
            appUtf8ToAnsi(Utf8, Name, sizeof(Name));
        GLog->Logf(NAME_Init, "Display %i: %s, %ix%i at %.2f Hz, scale %.2f%s", i, Name, Mode->w, Mode->h,
                   Mode->refresh_rate, SDL_GetDisplayContentScale(Displays[i]),
                   Displays[i] == Primary ? ", primary" : "");
    }
    SDL_free(Displays);
}
}

void UWindowsClient::Init(UEngine* InEngine)
{
    UClient::Init(InEngine);
    if (!SDL_InitSubSystem(INIT_VIDEO))
        appErrorf("SDL could not start its video: %s", SDL_GetError());
    GViewportEventHandler = RouteViewportEvent;
    // SDL packs its version in decimal: 3002010 reads as 3.2.10, from 3002010 / 1000000, 3002 %
    // 1000 and 3002010 % 1000.
    const int Version = SDL_GetVersion();
    const char* Driver = SDL_GetCurrentVideoDriver();
    GLog->Logf(NAME_Init, "SDL %i.%i.%i, video driver %s", Version / 1000000, (Version / 1000) % 1000,
               Version % 1000, Driver ? Driver : "");
    LogDisplays();
    // Applies the loaded settings: the mouse hint is set and a joystick may be opened before the
    // first tick.
    PostEditChange();
    // The switch replaces the sizes after the settings are applied and before they are logged, so
    // the log shows 640x480.
    if (ParseParam(appCmdLine(), "defaultres"))
    {
        WindowedViewportX = DEFAULT_RES_X;
        FullscreenViewportX = DEFAULT_RES_X;
        WindowedViewportY = DEFAULT_RES_Y;
        FullscreenViewportY = DEFAULT_RES_Y;
    }
    // A Metrics value past the table's three names falls back to the METRICS_High entry rather
    // than reading out of bounds.
    GLog->Logf(NAME_Init,
               "Client: %s, windowed %ix%i, full screen %ix%i, brightness %.1f, HorPlusFOV=%i MenusAt4By3=%i "
               "MaxFrameRate=%.0f OptionsScale=%i UseGamepad=%i UseJoystick=%i RawMouse=%i Metrics=%s",
               StartupFullscreen ? "full screen" : "windowed", int32_t(WindowedViewportX), int32_t(WindowedViewportY),
               int32_t(FullscreenViewportX), int32_t(FullscreenViewportY), double(Brightness),
               int32_t(HorPlusFOV), int32_t(MenusAt4By3), double(MaxFrameRate), int32_t(OptionsScale),
               int32_t(UseGamepad), int32_t(UseJoystick), int32_t(RawMouse),
               METRICS_NAMES[Metrics < std::size(METRICS_NAMES) ? Metrics : METRICS_High]);
    GLog->Log(NAME_Init, "Client initialized");
}

void UWindowsClient::PostEditChange()
{
    UClient::PostEditChange();
    // Without RawMouse, SDL applies the system's pointer scaling to relative motion.
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SYSTEM_SCALE, RawMouse ? "0" : "1");
    // The open device is closed first, as the subsystem may stop below and changed settings may
    // choose another one. OpenJoystick picks again at the end.
    CloseJoystick();
    // Either setting is enough, but NoJoy on the command line and the editor overrule both.
    const bool Wanted = (UseJoystick || UseGamepad) && !ParseParam(appCmdLine(), "NoJoy") && !GIsEditor;
    if (!Wanted)
    {
        // SDL counts the starts of a subsystem, so this one is stopped only when the client itself
        // started it.
        if (JoysticksStarted)
            SDL_QuitSubSystem(INIT_GAMEPAD);
        JoysticksStarted = 0;
        return;
    }
    if (!JoysticksStarted)
    {
        // A failure leaves JoysticksStarted at 0: OpenJoystick then does nothing, and the next
        // PostEditChange tries again.
        JoysticksStarted = SDL_InitSubSystem(INIT_GAMEPAD);
        if (!JoysticksStarted)
            GLog->Logf("SDL could not start its joysticks: %s", SDL_GetError());
    }
    OpenJoystick();
    if (JoysticksStarted && !Joystick)
        GLog->Log("No joystick detected");
}

UViewport* UWindowsClient::NewViewport(FName Name)
{
    return static_cast<UViewport*>(ConstructObject(UWindowsViewport::StaticClass(), this, Name, 0, nullptr, GError));
}

void UWindowsClient::MakeCurrent(UViewport* Viewport)
{
    // The others lose the focus before Viewport gains it, so this loop leaves no second holder; a
    // null Viewport only takes the focus away.
    for (int32_t i = 0; i < Viewports.Num(); i++)
    {
        UViewport* Other = Viewports(i);
        if (Other != Viewport && Other->HasFocus)
        {
            Other->HasFocus = 0;
            Other->UpdateWindowTitle();
        }
    }
    if (Viewport)
    {
        Viewport->HasFocus = 1;
        Viewport->UpdateWindowTitle();
    }
}

void UWindowsClient::ShowViewportWindows(uint32_t ShowFlags, UBOOL DoShow)
{
    for (int32_t i = 0; i < Viewports.Num(); i++)
    {
        auto* Viewport = static_cast<UWindowsViewport*>(Viewports(i));
        // All the asked bits must be set: asking for 6 skips an actor with 4 and takes one with 7.
        // Asking for 0 takes every viewport that has a window and an actor.
        if (!Viewport->Window || !Viewport->Actor || (uint32_t(Viewport->Actor->ShowFlags) & ShowFlags) != ShowFlags)
            continue;
        if (DoShow)
            SDL_ShowWindow(Viewport->Window);
        else
            SDL_HideWindow(Viewport->Window);
    }
}

void UWindowsClient::ShutdownAfterError()
{
    GLog->Log(NAME_Exit, "Executing UWindowsClient::ShutdownAfterError");
    if (Engine && Engine->Audio)
        Engine->Audio->RouteShutdownAfterError();
    // Counting down keeps the indexes still to come valid if a viewport leaves the list.
    for (int32_t i = Viewports.Num() - 1; i >= 0; i--)
        Viewports(i)->RouteShutdownAfterError();
    UClient::ShutdownAfterError();
}

void UWindowsClient::Destroy()
{
    // The handle belongs to the subsystem, so it is closed before that stops.
    CloseJoystick();
    if (JoysticksStarted)
        SDL_QuitSubSystem(INIT_GAMEPAD);
    JoysticksStarted = 0;
    // Each device goes before its window: SDL unloads the Vulkan library with the last Vulkan
    // window, and a Vulkan surface must not outlive its window.
    for (int32_t i = 0; i < Viewports.Num(); i++)
    {
        if (auto* Windowed = Cast<UWindowsViewport>(Viewports(i)))
        {
            Windowed->ReleaseRenderDevice();
            Windowed->ReleaseWindowSystem();
        }
    }
    // Cleared only while it is still this client's handler, so one set by other code stays.
    if (GViewportEventHandler == RouteViewportEvent)
        GViewportEventHandler = nullptr;
    SDL_QuitSubSystem(INIT_VIDEO);
    GLog->Log(NAME_Exit, "SDL client shut down");
    UClient::Destroy();
}
