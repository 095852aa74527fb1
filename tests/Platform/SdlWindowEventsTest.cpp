// The window events of an SDL viewport, pushed into SDL's queue and routed by the event pump.
#include <gtest/gtest.h>

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>

#include <string>
#include <vector>

#include "SdlSceneSupport.h"
#include "VoPumpEvents.h"
#include "VoTestHarness.h"

namespace
{
void PushWindowEvent(SDL_Window* Window, uint32_t Type)
{
    SDL_Event Event{};
    Event.type = Type;
    Event.window.windowID = SDL_GetWindowID(Window);
    ASSERT_TRUE(SDL_PushEvent(&Event));
}

// A viewport with the null device in a window of 640 x 480, its start's events drained.
UWindowsViewport* OpenNullViewport(FSdlScene& Scene)
{
    UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
    appPumpEvents();
    TakeLog();
    return Viewport;
}
}

SDL_CLIENT_TEST(SdlWindowEvents, AResizeToTheCurrentSizeDoesNothing, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenNullViewport(Scene);
    ASSERT_EQ(Viewport->SizeX, 640);
    ASSERT_EQ(Viewport->SizeY, 480);
    PushWindowEvent(Viewport->Window, SDL_EVENT_WINDOW_RESIZED);
    appPumpEvents();
    for (const std::string& Text : TakeLog())
        EXPECT_FALSE(Text.starts_with("Viewport: ")) << Text;
    EXPECT_EQ(Viewport->SizeX, 640);
}

// An odd width becomes the next even one, and the new size is the client's window size.
SDL_CLIENT_TEST(SdlWindowEvents, AResizedWindowResizesTheViewportToAnEvenWidth, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenNullViewport(Scene);
    SDL_SetWindowSize(Viewport->Window, 1365, 700);
    SDL_SyncWindow(Viewport->Window);
    appPumpEvents();
    EXPECT_EQ(Viewport->SizeX, 1366);
    EXPECT_EQ(Viewport->SizeY, 700);
    EXPECT_EQ(Scene.Client->WindowedViewportX, 1366);
    EXPECT_EQ(Scene.Client->WindowedViewportY, 700);
    EXPECT_FALSE(Viewport->IsFullscreen());
}

// Maximising goes full screen; losing the focus there leaves it for a minimised window, and
// restoring the window goes back.
SDL_CLIENT_TEST(SdlWindowEvents, MaximisingGoesFullScreenAndFocusLostLeavesItUntilRestored, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenNullViewport(Scene);
    PushWindowEvent(Viewport->Window, SDL_EVENT_WINDOW_MAXIMIZED);
    appPumpEvents();
    EXPECT_TRUE(Logged(TakeLog(), "AttemptFullscreen"));
    ASSERT_TRUE(Viewport->IsFullscreen());
    EXPECT_EQ(Viewport->SizeX, 800);
    EXPECT_EQ(Viewport->SizeY, 600);

    PushWindowEvent(Viewport->Window, SDL_EVENT_WINDOW_FOCUS_LOST);
    appPumpEvents();
    const std::vector<std::string> Texts = TakeLog();
    EXPECT_TRUE(Logged(Texts, "Focus lost while full screen"));
    EXPECT_TRUE(Logged(Texts, "EndFullscreen"));
    EXPECT_FALSE(Viewport->IsFullscreen());
    EXPECT_TRUE(Viewport->RefullscreenPending);
    EXPECT_FALSE(Viewport->HasFocus);

    PushWindowEvent(Viewport->Window, SDL_EVENT_WINDOW_RESTORED);
    appPumpEvents();
    EXPECT_TRUE(Viewport->IsFullscreen());
    EXPECT_FALSE(Viewport->RefullscreenPending);
}

// Focus gained unpauses the game and lets go of every key, unless the harness runs; the
// viewport becomes the client's current one either way.
SDL_CLIENT_TEST(SdlWindowEvents, FocusGainedUnpausesAndResetsTheInputOutsideTheHarness, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenNullViewport(Scene);
    for (const bool Harness : {false, true})
    {
        SCOPED_TRACE(Harness ? "harness" : "no harness");
        GTestHarness.bActive = Harness;
        Scene.Recorded().Commands.clear();
        Viewport->HasFocus = 0;
        Viewport->Input->KeyDown['A'] = 1;
        PushWindowEvent(Viewport->Window, SDL_EVENT_WINDOW_FOCUS_GAINED);
        appPumpEvents();
        EXPECT_EQ(Scene.Recorded().Commands,
                  Harness ? std::vector<std::string>{} : std::vector<std::string>{"SETPAUSE 0"});
        EXPECT_EQ(Viewport->Input->KeyDown['A'], Harness ? 1 : 0);
        EXPECT_TRUE(Viewport->HasFocus);
    }
    GTestHarness.bActive = 0;
}

// A close request closes and deletes the viewport inside its own event; a client without
// viewports is what ends the game ("All Windows Closed").
SDL_CLIENT_TEST(SdlWindowEvents, ACloseRequestDeletesTheViewport, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenNullViewport(Scene);
    PushWindowEvent(Viewport->Window, SDL_EVENT_WINDOW_CLOSE_REQUESTED);
    appPumpEvents();
    EXPECT_TRUE(Logged(TakeLog(), "Closed viewport"));
    EXPECT_EQ(Scene.Client->Viewports.Num(), 0);
    EXPECT_TRUE(GRenderDevice == nullptr) << "the device went with its viewport";
}

// Only windows of viewports have their events handled: an exposed window of the viewport that
// asks for it repaints, one made elsewhere is passed over.
SDL_CLIENT_TEST(SdlWindowEvents, EventsOfOtherWindowsAreDropped, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenNullViewport(Scene);
    Viewport->BlitFlags |= UWindowsViewport::BLIT_RepaintOnExpose;
    SDL_Window* Other = SDL_CreateWindow("other", 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(Other);
    appPumpEvents();
    Scene.Recorded().Drawn.clear();
    PushWindowEvent(Other, SDL_EVENT_WINDOW_EXPOSED);
    PushWindowEvent(Other, SDL_EVENT_WINDOW_CLOSE_REQUESTED);
    appPumpEvents();
    EXPECT_TRUE(Scene.Recorded().Drawn.empty());
    EXPECT_EQ(Scene.Client->Viewports.Num(), 1);
    PushWindowEvent(Viewport->Window, SDL_EVENT_WINDOW_EXPOSED);
    appPumpEvents();
    EXPECT_EQ(Scene.Recorded().Drawn, std::vector<UViewport*>{Viewport});
    SDL_DestroyWindow(Other);
    EXPECT_EQ(SDL_GetPointerProperty(SDL_GetWindowProperties(Viewport->Window), VIEWPORT_WINDOW_PROPERTY, nullptr),
              Viewport);
}

// The pump asks for an exit on a quit event and for a joystick rescan when one comes or goes.
SDL_CLIENT_TEST(SdlWindowEvents, ThePumpTakesQuitAndJoystickEvents, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    for (const uint32_t Type : {uint32_t(SDL_EVENT_JOYSTICK_ADDED), uint32_t(SDL_EVENT_JOYSTICK_REMOVED)})
    {
        GJoystickRescan = 0;
        SDL_Event Event{};
        Event.type = Type;
        ASSERT_TRUE(SDL_PushEvent(&Event));
        appPumpEvents();
        EXPECT_EQ(GJoystickRescan, 1);
    }
    EXPECT_EQ(GIsRequestingExit, 0);
    SDL_Event Quit{};
    Quit.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&Quit));
    appPumpEvents();
    EXPECT_EQ(GIsRequestingExit, 1);
    GIsRequestingExit = 0;
}
