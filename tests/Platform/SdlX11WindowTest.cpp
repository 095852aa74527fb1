// The SDL viewport's window on a real X server: Xvfb, started by the test, with SDL's X11
// driver; the window is checked from outside with xprop and xwininfo (Debian x11-utils).
#include <gtest/gtest.h>

#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>

#include <string>

#include "SdlSceneSupport.h"
#include "VoPumpEvents.h"
#include "XvfbSupport.h"

TEST(SdlX11Window, TheWindowCarriesTheProductNameItsSizeAndItsViewport)
{
    // Has to outlive the fresh process below, since its destructor stops the server. That process
    // runs this body again, and its own FXvfb takes over the running server without owning it.
    FXvfb Server;
    ASSERT_TRUE(Server.Ready) << "Xvfb " << Server.Display
                              << " did not start: install Debian's xvfb (scripts/setup does)";
    ASSERT_FALSE(Output("command -v xprop xwininfo").empty())
        << "xprop and xwininfo are missing: install Debian's x11-utils (scripts/setup does)";
    // Set before the fresh process starts, which inherits both and so has them when SDL picks its
    // video driver.
    setenv("DISPLAY", Server.Display.c_str(), 1);
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    RunInFreshProcess([] {
        FFixtureGame Game("Game", SdlIni(), "Tarvex");
        ASSERT_EQ(Game.Load("Engine"), "");
        ASSERT_EQ(Game.Load("ZivAru"), "");
        WriteLocalisation(Game);
        FSdlScene Scene;
        // With another driver the X tools would find no window, and the checks below would fail
        // for a misleading reason.
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
        ASSERT_TRUE(Viewport->Window);
        // X11 carries out window requests asynchronously; wait for them before looking at the
        // window from outside.
        SDL_SyncWindow(Viewport->Window);
        appPumpEvents();
        EXPECT_EQ(SDL_GetPointerProperty(SDL_GetWindowProperties(Viewport->Window), VIEWPORT_WINDOW_PROPERTY, nullptr),
                  Viewport);
        char Title[256];
        const std::string Name = WindowTitleText(Title, sizeof(Title));
        EXPECT_STREQ(SDL_GetWindowTitle(Viewport->Window), Name.c_str());
        const std::string Info = Output("xwininfo -name '" + Name + "'");
        // The line break closes the number: without it, a width of 6400 would match too.
        EXPECT_NE(Info.find("Width: 640\n"), std::string::npos) << Info;
        EXPECT_NE(Info.find("Height: 480\n"), std::string::npos) << Info;
        const std::string Property = Output("xprop -name '" + Name + "' WM_NAME");
        EXPECT_NE(Property.find("\"" + Name + "\""), std::string::npos) << Property;
    });
}
