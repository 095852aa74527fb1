// Keys and typed text of an SDL viewport's window, pushed into SDL's queue.
#include <gtest/gtest.h>

#include <string>

#include "SdlInputSupport.h"
#include "VoTestHarness.h"

// Alt+Return switches between window and full screen once a press: its repeats do nothing, and
// neither reaches the engine as input.
SDL_CLIENT_TEST(SdlInputKeys, AltReturnTogglesFullScreenOncePerPress, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    PushKey(Viewport, true, SDL_SCANCODE_RETURN, SDL_KMOD_LALT);
    EXPECT_EQ(PumpedInput(Scene), FInputCalls{});
    EXPECT_TRUE(Logged(TakeLog(), "AttemptFullscreen"));
    ASSERT_TRUE(Viewport->IsFullscreen());

    PushKey(Viewport, true, SDL_SCANCODE_RETURN, SDL_KMOD_LALT, true);
    PushKey(Viewport, true, SDL_SCANCODE_KP_ENTER, SDL_KMOD_RALT, true);
    EXPECT_EQ(PumpedInput(Scene), FInputCalls{});
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(Viewport->IsFullscreen());

    PushKey(Viewport, true, SDL_SCANCODE_RETURN, SDL_KMOD_RALT);
    EXPECT_EQ(PumpedInput(Scene), FInputCalls{});
    EXPECT_TRUE(Logged(TakeLog(), "EndFullscreen"));
    EXPECT_FALSE(Viewport->IsFullscreen());

    // Without Alt, Return is a key like any other (the window's own events drained first).
    appPumpEvents();
    PushKey(Viewport, true, SDL_SCANCODE_RETURN, SDL_KMOD_LCTRL);
    EXPECT_EQ(PumpedInput(Scene), FInputCalls{"Input 13 1 0"});
}

// A held key repeats its press; the input's key-down table refuses the repeats, so its binding
// runs once, and only the press it took draws a frame.
SDL_CLIENT_TEST(SdlInputKeys, RepeatsArePressesThatTheInputRefuses, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    Viewport->Input->Bindings['A'] = "KeyACommand";
    PushKey(Viewport, true, SDL_SCANCODE_A);
    PushKey(Viewport, true, SDL_SCANCODE_A, SDL_KMOD_NONE, true);
    PushKey(Viewport, true, SDL_SCANCODE_A, SDL_KMOD_NONE, true);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 65 1 0", "Input 65 1 0", "Input 65 1 0"}));
    EXPECT_EQ(Scene.Recorded().Drawn.size(), 1u);
    EXPECT_EQ(Viewport->Input->KeyDown['A'], 1);
    PushKey(Viewport, false, SDL_SCANCODE_A);
    EXPECT_EQ(PumpedInput(Scene), FInputCalls{"Input 65 3 0"});
    EXPECT_EQ(Viewport->Input->KeyDown['A'], 0);
    Viewport->Input->Bindings['A'].Empty();
}

// Backspace, tab and escape write no text, so the console hears of them as characters too.
SDL_CLIENT_TEST(SdlInputKeys, BackspaceTabAndEscapeAlsoReachKey, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    for (const SDL_Scancode Scancode : {SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB, SDL_SCANCODE_ESCAPE})
        PushKey(Viewport, true, Scancode);
    PushKey(Viewport, true, SDL_SCANCODE_DELETE);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 8 1 0", "Key 8", "Input 9 1 0", "Key 9", "Input 27 1 0",
                                               "Key 27", "Input 46 1 0"}));
}

// Text reaches Key a character at a time in the 8-bit character set, without carriage returns,
// at most 255 characters an event.
SDL_CLIENT_TEST(SdlInputKeys, TextReachesKeyAsEightBitCharacters, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    PushText(Viewport, "a\xC3\xA9\r\xE2\x82\xAC!");
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Key 97", "Key 233", "Key 128", "Key 33"}));
    EXPECT_TRUE(Scene.Recorded().Drawn.empty()) << "no console took the text";

    static const std::string Long(300, 'x');
    PushText(Viewport, Long.c_str());
    EXPECT_EQ(PumpedInput(Scene), FInputCalls(255, "Key 120"));
}

// Input the engine took draws a frame, unless the viewport is drawn every tick anyway.
SDL_CLIENT_TEST(SdlInputKeys, TakenInputRepaintsUnlessRealTime, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    Scene.Recorded().TakesInput = 1;
    for (const int32_t ShowFlags : {0, 0x800, 0x4000})
    {
        SCOPED_TRACE(ShowFlags);
        Viewport->Actor->ShowFlags = ShowFlags;
        PushKey(Viewport, true, SDL_SCANCODE_B);
        PushKey(Viewport, false, SDL_SCANCODE_B);
        PushText(Viewport, "b");
        EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 66 1 0", "Input 66 3 0", "Key 98"}));
        EXPECT_EQ(Scene.Recorded().Drawn.size(), ShowFlags ? 0u : 3u);
    }
}

// While a replay runs, live input reaches nothing and draws nothing; the Alt+Return switch,
// which is no input, still works.
SDL_CLIENT_TEST(SdlInputKeys, AReplayRefusesLiveInput, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    Scene.Recorded().TakesInput = 1;
    GTestHarness.bActive = GTestHarness.bReplaying = 1;
    PushKey(Viewport, true, SDL_SCANCODE_ESCAPE);
    PushKey(Viewport, false, SDL_SCANCODE_ESCAPE);
    PushText(Viewport, "text");
    PushMotion(Viewport, 5.0f, 6.0f, 1.0f, 1.0f);
    PushButton(Viewport, true, SDL_BUTTON_LEFT);
    PushButton(Viewport, false, SDL_BUTTON_LEFT);
    PushWheel(Viewport, 1.0f);
    EXPECT_EQ(PumpedInput(Scene), FInputCalls{});
    EXPECT_TRUE(Scene.Recorded().Drawn.empty());
    EXPECT_FALSE(Viewport->CauseInputEvent('A', IST_Press, 0.0f));
    EXPECT_EQ(Scene.Recorded().TakeInput(), FInputCalls{});
    PushKey(Viewport, true, SDL_SCANCODE_RETURN, SDL_KMOD_LALT);
    appPumpEvents();
    EXPECT_TRUE(Viewport->IsFullscreen());
    GTestHarness.bActive = GTestHarness.bReplaying = 0;
}
