// The SDL viewport's per-frame input poll: a gamepad and a joystick made with SDL's virtual
// joysticks, and the keyboard that SDL reports held.
#include <gtest/gtest.h>

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_joystick.h>
#include <SDL3/SDL_keyboard.h>

#include <cstdio>
#include <map>
#include <string>

#include "CountingMalloc.h"
#include "Input/VoSDLInput.h"
#include "SdlInputSupport.h"

namespace
{
// A virtual device attached before the client looks for one: a gamepad with every button and
// axis SDL's gamepads have (in SDL's order), or a joystick SDL knows no mapping for.
void AttachVirtual(bool Gamepad)
{
    // SDL drops a joystick's moves away from rest while no window of the program has the
    // keyboard focus, which SDL's dummy driver gives none.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_JOYSTICK)) << SDL_GetError();
    SDL_VirtualJoystickDesc Desc;
    SDL_INIT_INTERFACE(&Desc);
    Desc.type = Gamepad ? SDL_JOYSTICK_TYPE_GAMEPAD : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    Desc.naxes = 6;
    Desc.nbuttons = Gamepad ? SDL_GAMEPAD_BUTTON_COUNT : 20;
    Desc.nhats = 1;
    Desc.name = Gamepad ? "Virtual Pad" : "Virtual Stick";
    ASSERT_NE(SDL_AttachVirtualJoystick(&Desc), 0u) << SDL_GetError();
}

// The joystick events of one poll, without its axes: presses and releases.
FInputCalls Buttons(const FInputCalls& Calls)
{
    FInputCalls Kept;
    for (const std::string& Call : Calls)
    {
        int32_t Key = 0, Action = 0;
        if (std::sscanf(Call.c_str(), "Input %i %i", &Key, &Action) == 2 && Action != IST_Axis)
            Kept.push_back(Call);
    }
    return Kept;
}

// The axis values of one poll by key; a key sent twice is a fault.
std::map<int32_t, float> Axes(const FInputCalls& Calls)
{
    std::map<int32_t, float> Values;
    for (const std::string& Call : Calls)
    {
        int32_t Key = 0, Action = 0;
        float Value = 0.0f;
        if (std::sscanf(Call.c_str(), "Input %i %i %g", &Key, &Action, &Value) == 3 && Action == IST_Axis)
        {
            EXPECT_TRUE(Values.emplace(Key, Value).second) << "axis " << Key << " sent twice";
        }
    }
    return Values;
}

// One frame's poll as the viewport's ReadInput runs it, after SDL took in the device's state.
FInputCalls Poll(FSdlScene& Scene, UWindowsViewport* Viewport, UBOOL Focus = 0)
{
    SDL_UpdateJoysticks();
    Scene.Recorded().TakeInput();
    Viewport->UpdateInput(Focus);
    return Scene.Recorded().TakeInput();
}

// The keyboard as SDL reports it held: the table that SDL_GetKeyboardState gives out.
bool* HeldKeys()
{
    int Count = 0;
    return const_cast<bool*>(SDL_GetKeyboardState(&Count));
}

// The stick value of a raw position after the dead zone, as the gamepad's axes are sent.
float PadValue(float Raw)
{
    const float Value = Raw / 32768.0f;
    return Value > 0.2f ? (Value - 0.2f) / 0.8f : Value < -0.2f ? (Value + 0.2f) / 0.8f : 0.0f;
}

// A gamepad trigger's joystick axis runs the whole range for the gamepad's 0 to 32767.
void SetTrigger(SDL_Gamepad* Gamepad, SDL_GamepadAxis Axis, int16_t PadValue)
{
    SDL_Joystick* Joystick = SDL_GetGamepadJoystick(Gamepad);
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(Joystick, Axis, static_cast<int16_t>(PadValue * 2 - 32767)));
    SDL_UpdateJoysticks();
    ASSERT_NEAR(SDL_GetGamepadAxis(Gamepad, Axis), PadValue, 2);
}

// The controls of keys 200 to 215 in their order; -1 - axis for the triggers.
constexpr int32_t PAD_CONTROLS[16] = {
    -1 - SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_GAMEPAD_BUTTON_SOUTH,  -1 - SDL_GAMEPAD_AXIS_LEFT_TRIGGER,
    SDL_GAMEPAD_BUTTON_EAST,             SDL_GAMEPAD_BUTTON_NORTH,  SDL_GAMEPAD_BUTTON_GUIDE,
    SDL_GAMEPAD_BUTTON_BACK,             SDL_GAMEPAD_BUTTON_START,  SDL_GAMEPAD_BUTTON_LEFT_STICK,
    SDL_GAMEPAD_BUTTON_RIGHT_STICK,      SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, SDL_GAMEPAD_BUTTON_WEST,
    SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER,   SDL_GAMEPAD_BUTTON_MISC1, SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1,
    SDL_GAMEPAD_BUTTON_LEFT_PADDLE1,
};

void SetPadControl(SDL_Gamepad* Gamepad, int32_t Control, bool Pressed)
{
    if (Control < 0)
        SetTrigger(Gamepad, static_cast<SDL_GamepadAxis>(-1 - Control), Pressed ? 32767 : 0);
    else
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(SDL_GetGamepadJoystick(Gamepad), Control, Pressed));
}

std::string Press(int32_t Key)
{
    return "Input " + std::to_string(Key) + " 1 0";
}

std::string Release(int32_t Key)
{
    return "Input " + std::to_string(Key) + " 3 0";
}

const std::string JOYSTICK_INI = SdlIni(NULL_DEVICE, NULL_DEVICE, "UseJoystick=True\r\n");
// The scales are the ini's to give: without it they are 0.
const std::string UNIT_SCALES_INI = SdlIni(NULL_DEVICE, NULL_DEVICE, "ScaleXYZ=1.0\r\nScaleRUV=1.0\r\n");
}

// The sixteen buttons in their order as keys 200 to 215, the triggers pressed beyond half way,
// each pressed and released as the pad holds it.
SDL_CLIENT_TEST(SdlInputPoll, GamepadButtonsAreKeys200To215InOrder, SdlIni(), "Tarvex")
{
    AttachVirtual(true);
    FSdlScene Scene;
    ASSERT_TRUE(Scene.Client->Gamepad);
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    SDL_Gamepad* Pad = Scene.Client->Gamepad;
    SetTrigger(Pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 0);
    SetTrigger(Pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 0);
    EXPECT_EQ(Buttons(Poll(Scene, Viewport)), FInputCalls{});
    for (int32_t i = 0; i < 16; i++)
    {
        SCOPED_TRACE(i);
        SetPadControl(Pad, PAD_CONTROLS[i], true);
        EXPECT_EQ(Buttons(Poll(Scene, Viewport)), FInputCalls{Press(200 + i)});
        EXPECT_EQ(Buttons(Poll(Scene, Viewport)), FInputCalls{}) << "held";
        SetPadControl(Pad, PAD_CONTROLS[i], false);
        EXPECT_EQ(Buttons(Poll(Scene, Viewport)), FInputCalls{Release(200 + i)});
    }
    SetTrigger(Pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 16384);
    EXPECT_EQ(Buttons(Poll(Scene, Viewport)), FInputCalls{}) << "a trigger half way is not pressed";
    SetTrigger(Pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 16500);
    EXPECT_EQ(Buttons(Poll(Scene, Viewport)), FInputCalls{Press(202)});
}

// Every axis every poll, at rest too, always with the dead zone: raw 3000 is 0, raw 16384 is
// (0.5 - 0.2) / 0.8; X, Y, Z take ScaleXYZ, R, U, V ScaleRUV.
SDL_CLIENT_TEST(SdlInputPoll, GamepadAxesAlwaysHaveTheDeadZone, SdlIni(NULL_DEVICE, NULL_DEVICE,
                                                                        "ScaleXYZ=2.0\r\nScaleRUV=3.0\r\n"),
                "Tarvex")
{
    AttachVirtual(true);
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    SDL_Gamepad* Pad = Scene.Client->Gamepad;
    SDL_Joystick* Joystick = SDL_GetGamepadJoystick(Pad);
    SetTrigger(Pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 0);
    SetTrigger(Pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 0);
    const std::map<int32_t, float> AtRest = {{224, 0.0f}, {225, 0.0f}, {226, 0.0f}, {227, 0.0f}, {232, 0.0f},
                                             {233, 0.0f}};
    EXPECT_EQ(Axes(Poll(Scene, Viewport)), AtRest);

    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(Joystick, SDL_GAMEPAD_AXIS_LEFTX, 3000));
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(Joystick, SDL_GAMEPAD_AXIS_RIGHTX, 16384));
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(Joystick, SDL_GAMEPAD_AXIS_RIGHTY, -3000));
    SetTrigger(Pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 16384);
    std::map<int32_t, float> Values = Axes(Poll(Scene, Viewport));
    EXPECT_EQ(Values[224], 0.0f);
    EXPECT_FLOAT_EQ(Values[232], (0.5f - 0.2f) / 0.8f * 3.0f);
    EXPECT_EQ(Values[233], 0.0f);
    EXPECT_NEAR(Values[226], PadValue(16384.0f) * 2.0f, 1e-3f);
    EXPECT_EQ(Values.size(), 6u);
}

// Pushing the left stick forward reads negative; the engine's forward axis is positive unless
// InvertVertical is set. The right stick's vertical axis follows the same rule.
SDL_CLIENT_TEST(SdlInputPoll, ForwardOnTheLeftStickIsPositiveUnlessInverted, UNIT_SCALES_INI, "Tarvex")
{
    AttachVirtual(true);
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    SDL_Joystick* Joystick = SDL_GetGamepadJoystick(Scene.Client->Gamepad);
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(Joystick, SDL_GAMEPAD_AXIS_LEFTY, -16384));
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(Joystick, SDL_GAMEPAD_AXIS_RIGHTY, -16384));
    for (const UBOOL Invert : {0, 1})
    {
        SCOPED_TRACE(Invert);
        Scene.Client->InvertVertical = Invert;
        std::map<int32_t, float> Values = Axes(Poll(Scene, Viewport));
        EXPECT_FLOAT_EQ(Values[225], Invert ? -0.375f : 0.375f);
        EXPECT_FLOAT_EQ(Values[233], Invert ? -0.375f : 0.375f);
    }
}

// The D-pad presses 240 to 243 while held, and the keys it handles are left alone by the
// keyboard's resynchronisation; let go, that resynchronisation releases them.
SDL_CLIENT_TEST(SdlInputPoll, TheDPadPressesThePointOfView, SdlIni(), "Tarvex")
{
    AttachVirtual(true);
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    SDL_Joystick* Joystick = SDL_GetGamepadJoystick(Scene.Client->Gamepad);
    const SDL_GamepadButton Pad[] = {SDL_GAMEPAD_BUTTON_DPAD_UP, SDL_GAMEPAD_BUTTON_DPAD_DOWN,
                                     SDL_GAMEPAD_BUTTON_DPAD_LEFT, SDL_GAMEPAD_BUTTON_DPAD_RIGHT};
    for (int32_t i = 0; i < 4; i++)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(Joystick, Pad[i], true));
        EXPECT_EQ(Buttons(Poll(Scene, Viewport)), FInputCalls{Press(240 + i)});
        EXPECT_EQ(Buttons(Poll(Scene, Viewport)), FInputCalls{});
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(Joystick, Pad[i], false));
        EXPECT_EQ(Buttons(Poll(Scene, Viewport)), FInputCalls{Release(240 + i)});
    }
}

// A joystick's first 16 buttons are keys 200 to 215; the rest have no keys.
SDL_CLIENT_TEST(SdlInputPoll, JoystickButtonsBeyondSixteenAreIgnored, JOYSTICK_INI, "Tarvex")
{
    AttachVirtual(false);
    FSdlScene Scene;
    ASSERT_TRUE(Scene.Client->Joystick);
    ASSERT_FALSE(Scene.Client->Gamepad);
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    for (const int32_t Button : {0, 15, 16, 19})
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(Scene.Client->Joystick, Button, true));
    EXPECT_EQ(Buttons(Poll(Scene, Viewport)), (FInputCalls{Press(200), Press(215)}));
    for (const int32_t Button : {0, 15, 16, 19})
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(Scene.Client->Joystick, Button, false));
    EXPECT_EQ(Buttons(Poll(Scene, Viewport)), (FInputCalls{Release(200), Release(215)}));
}

// A joystick's dead zone is a setting per group of axes; axes 1 and 5 (Y and V) take the
// vertical sign.
SDL_CLIENT_TEST(SdlInputPoll, JoystickAxesTakeTheirDeadZoneSettingAndSign, JOYSTICK_INI, "Tarvex")
{
    AttachVirtual(false);
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    Scene.Client->ScaleXYZ = 2.0f;
    Scene.Client->ScaleRUV = 3.0f;
    SDL_Joystick* Joystick = Scene.Client->Joystick;
    for (int32_t Axis = 0; Axis < 6; Axis++)
        ASSERT_TRUE(SDL_SetJoystickVirtualAxis(Joystick, Axis, 3000));
    const float Raw = 3000.0f / 32768.0f;
    const std::map<int32_t, float> Live = {{224, Raw * 2.0f}, {225, -Raw * 2.0f}, {226, Raw * 2.0f},
                                           {227, Raw * 3.0f}, {232, Raw * 3.0f},  {233, -Raw * 3.0f}};
    const std::map<int32_t, float> Dead = {{224, 0.0f}, {225, 0.0f}, {226, 0.0f},
                                           {227, Raw * 3.0f}, {232, Raw * 3.0f}, {233, -Raw * 3.0f}};
    for (const UBOOL DeadZone : {0, 1})
    {
        SCOPED_TRACE(DeadZone);
        Scene.Client->DeadZoneXYZ = DeadZone;
        const std::map<int32_t, float> Values = Axes(Poll(Scene, Viewport));
        const std::map<int32_t, float>& Expected = DeadZone ? Dead : Live;
        ASSERT_EQ(Values.size(), Expected.size());
        for (const auto& [Key, Value] : Expected)
            EXPECT_NEAR(Values.at(Key), Value, 1e-6f) << Key;
    }
    EXPECT_NEAR(Raw, 0.0916f, 1e-4f);
}

// The first hat's straight directions press the point of view; its diagonals press nothing.
SDL_CLIENT_TEST(SdlInputPoll, AHatPressesOnlyStraightDirections, JOYSTICK_INI, "Tarvex")
{
    AttachVirtual(false);
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    SDL_Joystick* Joystick = Scene.Client->Joystick;
    const uint8_t Straight[] = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};
    for (int32_t i = 0; i < 4; i++)
    {
        ASSERT_TRUE(SDL_SetJoystickVirtualHat(Joystick, 0, Straight[i]));
        EXPECT_EQ(Buttons(Poll(Scene, Viewport)), FInputCalls{Press(240 + i)}) << i;
        ASSERT_TRUE(SDL_SetJoystickVirtualHat(Joystick, 0, SDL_HAT_CENTERED));
        EXPECT_EQ(Buttons(Poll(Scene, Viewport)), FInputCalls{Release(240 + i)}) << i;
    }
    for (const uint8_t Diagonal : {SDL_HAT_RIGHTUP, SDL_HAT_RIGHTDOWN, SDL_HAT_LEFTUP, SDL_HAT_LEFTDOWN})
    {
        ASSERT_TRUE(SDL_SetJoystickVirtualHat(Joystick, 0, Diagonal));
        EXPECT_EQ(Buttons(Poll(Scene, Viewport)), FInputCalls{}) << int(Diagonal);
    }
}

// A key the input holds that the keyboard no longer does is released by the frame's poll; a
// key the keyboard holds is pressed only by a poll with focus, in a focused window.
SDL_CLIENT_TEST(SdlInputPoll, ThePollFollowsTheKeyboard, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    Viewport->Input->KeyDown['A'] = 1;
    Viewport->Input->KeyDown[1] = 1;
    EXPECT_EQ(Poll(Scene, Viewport), (FInputCalls{Release(1), Release('A')}));
    EXPECT_EQ(Poll(Scene, Viewport), FInputCalls{});

    bool* Held = HeldKeys();
    Held[SDL_SCANCODE_B] = true;
    EXPECT_EQ(Poll(Scene, Viewport), FInputCalls{}) << "no focus asked for";
    const bool Focused = SDL_GetKeyboardFocus() == Viewport->Window;
    EXPECT_EQ(Poll(Scene, Viewport, 1), Focused ? FInputCalls{Press('B')} : FInputCalls{});
    Held[SDL_SCANCODE_B] = false;
}

// Ctrl, Shift and Alt also hold their left or right keys (160 to 165): a poll with focus
// presses them, one without releases those no longer held and keeps those that are.
SDL_CLIENT_TEST(SdlInputPoll, SidedModifiersHaveKeysOfTheirOwn, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    bool* Held = HeldKeys();
    for (const SDL_Scancode Scancode : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RALT})
        Held[Scancode] = true;
    uint8_t* Down = Viewport->Input->KeyDown;
    Down[16] = Down[17] = Down[18] = Down[161] = Down[162] = Down[165] = 1;
    Down[160] = Down[163] = Down[164] = 1;
    EXPECT_EQ(Poll(Scene, Viewport), (FInputCalls{Release(160), Release(163), Release(164)}));
    for (const int32_t Key : {16, 17, 18, 161, 162, 165})
        EXPECT_EQ(Down[Key], 1) << Key;
    for (const SDL_Scancode Scancode : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RALT})
        Held[Scancode] = false;
}

// Once warm, a frame's poll of a gamepad, the keyboard and the mouse allocates nothing.
SDL_CLIENT_TEST(SdlInputPoll, AWarmPollAllocatesNothing, SdlIni(), "Tarvex")
{
    AttachVirtual(true);
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    Viewport->Input->KeyDown['Q'] = 1;
    Viewport->UpdateInput(0);
    Viewport->Input->KeyDown['Q'] = 1;
    int64_t Calls = 0;
    {
        FCountingMallocScope Counting;
        for (int32_t Frame = 0; Frame < 3; Frame++)
            Viewport->UpdateInput(Frame == 0 ? 0 : 1);
        Calls = Counting.Calls;
    }
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(Viewport->Input->KeyDown['Q'], 0);
}
