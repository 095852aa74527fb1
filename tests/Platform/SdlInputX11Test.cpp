// The SDL viewport's keyboard on a real X server with a French layout: Xvfb started by the
// test, the layout set with setxkbmap (Debian x11-xkb-utils), keys typed with xdotool (Debian
// xdotool) into the window that SDL's X11 driver opened.
#include <gtest/gtest.h>

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "SdlInputSupport.h"
#include "VoTestGameClasses.h"
#include "XvfbSupport.h"

namespace
{
// Pumps the window's events until Done holds, for at most two seconds.
bool PumpUntil(const std::function<bool()>& Done)
{
    for (int32_t Waited = 0; Waited < 200; Waited++)
    {
        appPumpEvents();
        if (Done())
            return true;
        SDL_Delay(10);
    }
    return false;
}

bool Contains(const FInputCalls& Calls, const std::string& Call)
{
    for (const std::string& Each : Calls)
    {
        if (Each == Call)
            return true;
    }
    return false;
}

int RunXTool(const std::string& Command)
{
    return std::system((Command + " >/dev/null 2>&1").c_str());
}

struct FKeyCase
{
    int32_t Scancode;
    int32_t Key;
};

// On a French keyboard: letters as the keys are labelled, the digit row (which writes symbols
// unshifted) by its place, the keypad by its place.
constexpr FKeyCase FRENCH_KEYS[] = {
    {SDL_SCANCODE_Q, 65}, {SDL_SCANCODE_A, 81}, {SDL_SCANCODE_W, 90}, {SDL_SCANCODE_Z, 87},
    {SDL_SCANCODE_SEMICOLON, 77}, {SDL_SCANCODE_1, 49}, {SDL_SCANCODE_2, 50}, {SDL_SCANCODE_3, 51},
    {SDL_SCANCODE_4, 52}, {SDL_SCANCODE_5, 53}, {SDL_SCANCODE_6, 54}, {SDL_SCANCODE_7, 55},
    {SDL_SCANCODE_8, 56}, {SDL_SCANCODE_9, 57}, {SDL_SCANCODE_0, 48}, {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_0, 96}, {SDL_SCANCODE_RETURN, 13}, {SDL_SCANCODE_UNKNOWN, 0},
};

void TypeOnAFrenchKeyboard()
{
    FFixtureGame Game("Game", SdlIni(), "Tarvex");
    ASSERT_EQ(Game.Load("Engine"), "");
    ASSERT_EQ(Game.Load("ZivAru"), "");
    ASSERT_EQ(Game.Load("TestGame"), "");
    WriteLocalisation(Game);
    FSdlScene Scene;
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    for (const FKeyCase& Case : FRENCH_KEYS)
        EXPECT_EQ(UWindowsViewport::MapKey(Case.Scancode), Case.Key) << "scancode " << Case.Scancode;

    UWindowsViewport* Viewport = Scene.AddViewport<ATestPawn>("Viewport");
    auto* Pawn = static_cast<ATestPawn*>(Viewport->Actor);
    Viewport->Input->Bindings['A'] = "BUTTON bTestButton";
    SDL_SyncWindow(Viewport->Window);
    const std::string Window = std::to_string(SDL_GetNumberProperty(SDL_GetWindowProperties(Viewport->Window),
                                                                    SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    ASSERT_EQ(RunXTool("xdotool windowfocus --sync " + Window), 0);
    ASSERT_TRUE(PumpUntil([&] { return SDL_GetKeyboardFocus() == Viewport->Window; }));
    Scene.Recorded().TakeInput();

    // The key labelled A: a press, the typed character, a release; its binding holds the button
    // down between them.
    ASSERT_EQ(RunXTool("xdotool keydown a"), 0);
    EXPECT_TRUE(PumpUntil([&] { return Contains(Scene.Recorded().Input, "Key 97"); }));
    EXPECT_EQ(Scene.Recorded().TakeInput(), (FInputCalls{"Input 65 1 0", "Key 97"}));
    EXPECT_EQ(Pawn->bTestButton, 1);
    EXPECT_EQ(Viewport->Input->KeyDown['A'], 1);

    // A press the input missed is the poll's to make, with focus only.
    Viewport->Input->KeyDown['A'] = 0;
    Pawn->bTestButton = 0;
    Viewport->UpdateInput(0);
    EXPECT_EQ(Scene.Recorded().TakeInput(), FInputCalls{});
    Viewport->UpdateInput(1);
    EXPECT_EQ(Scene.Recorded().TakeInput(), FInputCalls{"Input 65 1 0"});
    EXPECT_EQ(Pawn->bTestButton, 1);

    ASSERT_EQ(RunXTool("xdotool keyup a"), 0);
    EXPECT_TRUE(PumpUntil([&] { return Contains(Scene.Recorded().Input, "Input 65 3 0"); }));
    EXPECT_EQ(Pawn->bTestButton, 0);
    EXPECT_EQ(Viewport->Input->KeyDown['A'], 0);
    EXPECT_EQ(Scene.Recorded().TakeInput(), FInputCalls{"Input 65 3 0"});

    // Uncaptured, the selected system cursor shows while the viewport asks for one (0 to 6).
    Viewport->MouseCaptured = 0;
    Viewport->MouseFlags |= UViewport::MOUSE_ShowCursor;
    Viewport->SelectedCursor = 1;
    PushMotion(Viewport, 7.0f, 8.0f, 1.0f, 1.0f);
    appPumpEvents();
    ASSERT_TRUE(Viewport->Cursors[1]);
    EXPECT_TRUE(SDL_GetCursor() == Viewport->Cursors[1]);
    Viewport->SelectedCursor = 7;
    PushMotion(Viewport, 7.0f, 8.0f, 1.0f, 1.0f);
    appPumpEvents();
    EXPECT_TRUE(SDL_GetCursor() == Viewport->Cursors[1]);
}
}

TEST(SdlInputX11, TheKeyLabelledAOnAFrenchKeyboardIsKey65)
{
    FXvfb Server;
    ASSERT_TRUE(Server.Ready) << "Xvfb " << Server.Display
                              << " did not start: install Debian's xvfb (scripts/setup does)";
    ASSERT_FALSE(Output("command -v setxkbmap").empty())
        << "setxkbmap is missing: install Debian's x11-xkb-utils (scripts/setup does)";
    ASSERT_FALSE(Output("command -v xdotool").empty())
        << "xdotool is missing: install Debian's xdotool (scripts/setup does)";
    ASSERT_EQ(RunXTool("setxkbmap -display " + Server.Display + " fr"), 0);
    setenv("DISPLAY", Server.Display.c_str(), 1);
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    RunInFreshProcess([] { TypeOnAFrenchKeyboard(); });
}
