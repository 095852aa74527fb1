// The mouse of an SDL viewport's window: motion, buttons and the wheel, pushed into SDL's queue.
#include <gtest/gtest.h>

#include <SDL3/SDL_mouse.h>

#include "Input/VoSDLInput.h"
#include "SdlInputSupport.h"

namespace
{
struct FFlagsCase
{
    SDL_MouseButtonFlags Held;
    int32_t ModifierKey; // 0 for none
    uint32_t Flags;
};

constexpr FFlagsCase FLAGS_CASES[] = {
    {SDL_BUTTON_LMASK, 0, 0x1},
    {SDL_BUTTON_RMASK, 0, 0x2},
    {SDL_BUTTON_MMASK, 0, 0x4},
    {SDL_BUTTON_X1MASK | SDL_BUTTON_X2MASK, 0, 0x0},
    {SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK, 0, 0x7},
    {0, 17, 0x80},
    {0, 16, 0x100},
    {SDL_BUTTON_RMASK, 18, 0x202},
};
}

// The engine's flags: SDL's left, right and middle buttons, and the input's Ctrl, Shift, Alt.
TEST(SdlInputMouse, ButtonFlagsComeFromTheButtonsAndTheInputsModifiers)
{
    for (const FFlagsCase& Case : FLAGS_CASES)
    {
        uint8_t KeyDown[IK_MAX] = {};
        KeyDown[Case.ModifierKey] = Case.ModifierKey != 0;
        EXPECT_EQ(SdlInput::MouseButtonFlags(Case.Held, KeyDown), Case.Flags) << Case.Held << " " << Case.ModifierKey;
    }
}

// Captured, the motion is relative: the engine's mouse delta and the axes 228 and 229 (up is
// positive), then a frame; with the space bar held every viewport is drawn.
SDL_CLIENT_TEST(SdlInputMouse, CapturedMotionDrivesTheMouseAxes, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    UWindowsViewport* Other = Scene.AddViewport("Other");
    appPumpEvents();
    Viewport->MouseCaptured = 1;
    Viewport->Input->KeyDown[17] = 1;
    PushMotion(Viewport, 100.0f, 50.0f, 3.0f, -2.0f);
    PushMotion(Viewport, 100.0f, 50.0f, 0.0f, 0.0f);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"MouseDelta 128 3 -2", "Input 228 4 3", "Input 229 4 2"}));
    EXPECT_EQ(Scene.Recorded().Drawn, (std::vector<UViewport*>{Viewport, Viewport}));
    EXPECT_EQ(Viewport->MouseX, 100.0f);
    EXPECT_EQ(Viewport->MouseY, 50.0f);

    Viewport->Input->KeyDown[32] = 1;
    PushMotion(Viewport, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"MouseDelta 128 0 1", "Input 229 4 -1"}));
    EXPECT_EQ(Scene.Recorded().Drawn, (std::vector<UViewport*>{Viewport, Other}));

    Viewport->Actor->ShowFlags = 0x4000;
    PushMotion(Viewport, 0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"MouseDelta 128 1 0", "Input 228 4 1"}));
    EXPECT_TRUE(Scene.Recorded().Drawn.empty()) << "drawn every tick anyway";

    // Full screen, motion is relative as well.
    Viewport->AttemptFullscreen();
    ASSERT_TRUE(Viewport->IsFullscreen());
    appPumpEvents();
    Viewport->MouseCaptured = 0;
    PushMotion(Viewport, 0.0f, 0.0f, -4.0f, 0.0f);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"MouseDelta 128 -4 0", "Input 228 4 -4"}));
}

// A button held while the mouse moves more than 4 units is a drag: its release is no click. A
// smaller motion still clicks, at the release's place.
SDL_CLIENT_TEST(SdlInputMouse, ADraggedButtonsReleaseIsNoClick, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    Viewport->MouseCaptured = 1;
    PushButton(Viewport, true, SDL_BUTTON_LEFT);
    PushMotion(Viewport, 0.0f, 0.0f, 3.0f, -2.0f, SDL_BUTTON_LMASK);
    PushButton(Viewport, false, SDL_BUTTON_LEFT, 30.0f, 40.0f);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 1 1 0", "MouseDelta 0 3 -2", "Input 228 4 3", "Input 229 4 2",
                                               "Input 1 3 0"}));
    EXPECT_FALSE(Viewport->ButtonMoved[0]);
    EXPECT_FALSE(Viewport->Dragging);

    PushButton(Viewport, true, SDL_BUTTON_LEFT);
    PushMotion(Viewport, 0.0f, 0.0f, 2.0f, 2.0f, SDL_BUTTON_LMASK);
    PushButton(Viewport, false, SDL_BUTTON_LEFT, 30.0f, 40.0f);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 1 1 0", "MouseDelta 0 2 2", "Input 228 4 2", "Input 229 4 -2",
                                               "Input 1 3 0", "Click 1 30 40"}));

    // A motion beyond 4 units with another button held marks only that one.
    PushMotion(Viewport, 0.0f, 0.0f, 5.0f, 0.0f, SDL_BUTTON_MMASK);
    appPumpEvents();
    EXPECT_FALSE(Viewport->ButtonMoved[0]);
    EXPECT_FALSE(Viewport->ButtonMoved[1]);
    EXPECT_TRUE(Viewport->ButtonMoved[2]);
}

// SDL's buttons 1, 3 and 2 are the engine's keys 1 (left), 2 (right) and 4 (middle); the other
// buttons are not the engine's. A press starts a drag, the last release ends it.
SDL_CLIENT_TEST(SdlInputMouse, ButtonsOneThreeTwoAreKeysOneTwoFour, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    PushButton(Viewport, true, SDL_BUTTON_LEFT);
    PushButton(Viewport, true, SDL_BUTTON_RIGHT);
    PushButton(Viewport, true, SDL_BUTTON_MIDDLE);
    PushButton(Viewport, true, SDL_BUTTON_X1);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 1 1 0", "Input 2 1 0", "Input 4 1 0"}));
    EXPECT_TRUE(Viewport->Dragging);
    PushButton(Viewport, false, SDL_BUTTON_X1);
    PushButton(Viewport, false, SDL_BUTTON_RIGHT);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 2 3 0", "Click 2 10 20"}));
    EXPECT_TRUE(Viewport->Dragging) << "left and middle are still held";
    EXPECT_EQ(Scene.Recorded().Drawn.size(), 1u) << "the click draws";
    PushButton(Viewport, false, SDL_BUTTON_MIDDLE);
    PushButton(Viewport, false, SDL_BUTTON_LEFT);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 4 3 0", "Click 4 10 20", "Input 1 3 0", "Click 1 10 20"}));
    EXPECT_FALSE(Viewport->Dragging);
}

// Full screen, a release is never a click.
SDL_CLIENT_TEST(SdlInputMouse, AFullScreenReleaseIsNoClick, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    Viewport->AttemptFullscreen();
    ASSERT_TRUE(Viewport->IsFullscreen());
    appPumpEvents();
    PushButton(Viewport, true, SDL_BUTTON_RIGHT);
    PushButton(Viewport, false, SDL_BUTTON_RIGHT);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 2 1 0", "Input 2 3 0"}));
}

// Uncaptured, the engine learns where the pointer is (the system cursor that it may select is
// SdlInputX11's: SDL's dummy driver has no cursors).
SDL_CLIENT_TEST(SdlInputMouse, UncapturedMotionGivesThePosition, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    Viewport->MouseCaptured = 0;
    Viewport->Input->KeyDown[16] = 1;
    PushMotion(Viewport, 5.0f, 6.0f, 1.0f, 1.0f);
    EXPECT_EQ(PumpedInput(Scene), FInputCalls{"MousePosition 256 5 6"});
    EXPECT_TRUE(Scene.Recorded().Drawn.empty());
    EXPECT_EQ(Viewport->MouseX, 5.0f);
    EXPECT_EQ(Viewport->MouseY, 6.0f);
}

// A wheel step is an axis of 120 on 231 and a press and release of 236 (up) or 237 (down); a
// flipped wheel turns the other way; fractions of a step add up to one.
SDL_CLIENT_TEST(SdlInputMouse, AWheelStepIsAnAxisAndAPressOfItsDirection, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    PushWheel(Viewport, 1.0f);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 231 4 120", "Input 236 1 0", "Input 236 3 0"}));
    PushWheel(Viewport, -2.0f);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 231 4 -240", "Input 237 1 0", "Input 237 3 0"}));
    PushWheel(Viewport, 1.0f, true);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 231 4 -120", "Input 237 1 0", "Input 237 3 0"}));
    PushWheel(Viewport, 0.5f);
    EXPECT_EQ(PumpedInput(Scene), FInputCalls{});
    PushWheel(Viewport, 0.75f);
    EXPECT_EQ(PumpedInput(Scene), (FInputCalls{"Input 231 4 120", "Input 236 1 0", "Input 236 3 0"}));
    EXPECT_FLOAT_EQ(Viewport->WheelRemainder, 0.25f);
    EXPECT_EQ(Viewport->Input->KeyDown[236], 0);
}
