#include "Viewport/VoX11Faults.h"

#include <dlfcn.h>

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

bool GXErrorLogged = false;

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
    GFileManager->Delete(RUNNING_INI, 0, 0);
    std::exit(GTestHarness.ExitCode());
}

template<class TFunction> TFunction FindXlib(void* Xlib, const char* Name)
{
    return reinterpret_cast<TFunction>(dlsym(Xlib, Name));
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
    dlclose(Xlib);
    GXErrorLogged = false;
}
