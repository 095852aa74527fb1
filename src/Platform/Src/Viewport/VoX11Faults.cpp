#include "Viewport/VoX11Faults.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>

#include "CoreGlobals.h"
#include "VoConfig.h"
#include "VoEngineStart.h"
#include "VoFile.h"
#include "VoOutputDevice.h"
#include "VoTestHarness.h"

// Last: Xlib's macros (None, Bool, Status...) must not meet the engine's headers.
#include <X11/Xlib.h>

namespace
{
// SDL loads Xlib itself when it runs on X: the handlers are set through that copy, so that the
// program needs no Xlib of its own where there is no X.
using FSetErrorHandler = XErrorHandler (*)(XErrorHandler);
using FSetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
using FSetIOErrorExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);

using FOpenDisplay = Display* (*)(const char*);
using FDisplayString = char* (*)(Display*);
using FDefaultRootWindow = Window (*)(Display*);
using FCreateSimpleWindow = Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long,
                                       unsigned long);
using FSendEvent = Status (*)(Display*, Window, Bool, long, XEvent*);
using FFlush = int (*)(Display*);

bool GXErrorLogged = false;

// SDL waits in XIfEvent for the map or unmap of its window when it shows, restores or hides it.
// A window another client destroyed sends neither: under a window manager SDL's event pump reads
// the gone window's state as shown and restores it, and its wait never ends (nor does the
// orderly exit, which hides the window). So each failed request on the window sends both events
// of the window to SDL's connection, which ends such a wait at once and means nothing anywhere
// else. They come from a connection of their own, because an error handler must make no request
// on the display that failed; they are sent to a window of SDL's connection that nothing else
// knows (a window made by a client gets the events sent to it with no event mask).
struct FX11Wake
{
    FOpenDisplay OpenDisplay = nullptr;
    FSendEvent SendEvent = nullptr;
    FFlush Flush = nullptr;
    FSetIOErrorExitHandler SetIOErrorExitHandler = nullptr;
    Display* Owner = nullptr;
    char DisplayName[256] = {};
    Window Watched = 0;
    Window Inbox = 0;
    Display* Sender = nullptr;
    bool SenderTried = false;
    bool Sending = false;
};
FX11Wake GWake;

void WakeWindowWaits();

// Every later error is the same fault's echo (each request on the window that is gone fails
// until the window system is shut down): one line tells it.
int OnXError(Display*, XErrorEvent* Error)
{
    if (!GXErrorLogged)
    {
        GXErrorLogged = true;
        GLog->Logf(NAME_Exit, "X error %i on request %i.%i for resource 0x%lx: the window is gone, closing",
                   int(Error->error_code), int(Error->request_code), int(Error->minor_code),
                   static_cast<unsigned long>(Error->resourceid));
    }
    GIsRequestingExit = 1;
    WakeWindowWaits();
    return 0;
}

int OnXIOError(Display*)
{
    GLog->Log(NAME_Exit, "The connection to the X server is lost, closing");
    return 0;
}

// Xlib can make no request on a display whose connection is lost: each one it builds comes
// back null and is written through, and SDL's video shutdown (closing its displays) makes
// some. So the run ends here as the orderly exit ends it, less the window system: the harness
// stopped, the settings saved, the marker removed; exit closes the log.
[[noreturn]] void OnXIOErrorExit(Display*, void*)
{
    GTestHarness.Stop();
    if (GConfig)
        GConfig->Flush(0);
    RemoveRunningMarker();
    std::exit(GTestHarness.ExitCode());
}

template<class TFunction> TFunction FindXlib(void* Xlib, const char* Name)
{
    return reinterpret_cast<TFunction>(dlsym(Xlib, Name));
}

// The sender is connected at the first failed request, so that a run whose window stays has no
// second connection; a lost connection ends the run as SDL's own does.
Display* WakeSender()
{
    if (!GWake.SenderTried)
    {
        GWake.SenderTried = true;
        GWake.Sender = GWake.OpenDisplay(GWake.DisplayName);
        if (GWake.Sender)
            GWake.SetIOErrorExitHandler(GWake.Sender, OnXIOErrorExit, nullptr);
    }
    return GWake.Sender;
}

// Sends the two events to the inbox. A send that fails comes back to the error handler, which
// must not send again from inside this one.
void WakeWindowWaits()
{
    if (!GWake.Inbox || GWake.Sending)
        return;
    GWake.Sending = true;
    if (Display* Sender = WakeSender())
    {
        XEvent Mapped{};
        Mapped.xmap.type = MapNotify;
        Mapped.xmap.event = GWake.Inbox;
        Mapped.xmap.window = GWake.Watched;
        GWake.SendEvent(Sender, GWake.Inbox, False, 0, &Mapped);
        XEvent Unmapped{};
        Unmapped.xunmap.type = UnmapNotify;
        Unmapped.xunmap.event = GWake.Inbox;
        Unmapped.xunmap.window = GWake.Watched;
        GWake.SendEvent(Sender, GWake.Inbox, False, 0, &Unmapped);
        GWake.Flush(Sender);
    }
    GWake.Sending = false;
}

// The inbox is made once for each of SDL's connections and lives as long as it does; a new
// connection of SDL's (its video shut down and started again) has a sender of its own.
void PrepareWindowWake(void* Xlib, Display* XDisplay, Window Watched)
{
    const auto NameOf = FindXlib<FDisplayString>(Xlib, "XDisplayString");
    const auto RootOf = FindXlib<FDefaultRootWindow>(Xlib, "XDefaultRootWindow");
    const auto CreateInbox = FindXlib<FCreateSimpleWindow>(Xlib, "XCreateSimpleWindow");
    GWake.OpenDisplay = FindXlib<FOpenDisplay>(Xlib, "XOpenDisplay");
    GWake.SendEvent = FindXlib<FSendEvent>(Xlib, "XSendEvent");
    GWake.Flush = FindXlib<FFlush>(Xlib, "XFlush");
    GWake.SetIOErrorExitHandler = FindXlib<FSetIOErrorExitHandler>(Xlib, "XSetIOErrorExitHandler");
    GWake.Watched = Watched;
    if (!NameOf || !RootOf || !CreateInbox || !GWake.OpenDisplay || !GWake.SendEvent ||
        !GWake.Flush || !GWake.SetIOErrorExitHandler || !Watched)
    {
        GWake.Inbox = 0;
        return;
    }
    if (GWake.Owner == XDisplay && GWake.Inbox)
        return;
    GWake.Owner = XDisplay;
    std::snprintf(GWake.DisplayName, sizeof(GWake.DisplayName), "%s", NameOf(XDisplay));
    GWake.Sender = nullptr;
    GWake.SenderTried = false;
    GWake.Inbox = CreateInbox(XDisplay, RootOf(XDisplay), 0, 0, 1, 1, 0, 0, 0);
    GWake.Flush(XDisplay);
}
}

void GuardX11Display(SDL_Window* Window)
{
    auto* XDisplay = static_cast<Display*>(
        SDL_GetPointerProperty(SDL_GetWindowProperties(Window), SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
    if (!XDisplay)
        return;
    void* Xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!Xlib)
        return;
    const auto SetErrorHandler = FindXlib<FSetErrorHandler>(Xlib, "XSetErrorHandler");
    const auto SetIOErrorHandler = FindXlib<FSetIOErrorHandler>(Xlib, "XSetIOErrorHandler");
    // Xlib before 1.7 has no exit handler: a lost connection then still ends the process.
    const auto SetIOErrorExitHandler = FindXlib<FSetIOErrorExitHandler>(Xlib, "XSetIOErrorExitHandler");
    if (SetErrorHandler)
        SetErrorHandler(OnXError);
    if (SetIOErrorHandler && SetIOErrorExitHandler)
    {
        SetIOErrorHandler(OnXIOError);
        SetIOErrorExitHandler(XDisplay, OnXIOErrorExit, nullptr);
    }
    const auto Watched = static_cast<XID>(
        SDL_GetNumberProperty(SDL_GetWindowProperties(Window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    PrepareWindowWake(Xlib, XDisplay, Watched);
    dlclose(Xlib);
    GXErrorLogged = false;
}
