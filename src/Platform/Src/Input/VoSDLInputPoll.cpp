// The SDL viewport's per-frame input poll. The gamepad's buttons, triggers, sticks and D-pad
// (or a plain joystick's buttons, axes and first hat) are read every frame; then the input's
// key-down table is brought back in line with what the keyboard and mouse really hold, since
// an event can be lost (the window lost focus while a key was held). Keys the joystick part
// handled are left alone there. The poll allocates nothing.
#include "Input/VoSDLInput.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_joystick.h>
#include <SDL3/SDL_keyboard.h>

#include "Client/VoSDLClient.h"
#include "Viewport/VoSDLViewport.h"

using namespace SdlInput;

namespace
{
// Beyond this a trigger counts as a pressed button.
constexpr int16_t TRIGGER_PRESSED = 16384;
constexpr float STICK_RANGE = 32768.0f;
constexpr float DEAD_ZONE = 0.2f;
constexpr float LIVE_RANGE = 0.8f; // 1 - DEAD_ZONE
// Only so many joystick buttons have keys.
constexpr int32_t JOYSTICK_BUTTONS = 16;
constexpr int32_t POV_DIRECTIONS = 4;

// A gamepad button in key order from 200: a button, or a trigger read as one.
struct FPadButton
{
    bool bTrigger;
    int32_t Id; // SDL_GamepadButton, or SDL_GamepadAxis of a trigger
};

constexpr FPadButton PAD_BUTTONS[JOYSTICK_BUTTONS] = {
    {true, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER},  {false, SDL_GAMEPAD_BUTTON_SOUTH},
    {true, SDL_GAMEPAD_AXIS_LEFT_TRIGGER},   {false, SDL_GAMEPAD_BUTTON_EAST},
    {false, SDL_GAMEPAD_BUTTON_NORTH},       {false, SDL_GAMEPAD_BUTTON_GUIDE},
    {false, SDL_GAMEPAD_BUTTON_BACK},        {false, SDL_GAMEPAD_BUTTON_START},
    {false, SDL_GAMEPAD_BUTTON_LEFT_STICK},  {false, SDL_GAMEPAD_BUTTON_RIGHT_STICK},
    {false, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER}, {false, SDL_GAMEPAD_BUTTON_WEST},
    {false, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER}, {false, SDL_GAMEPAD_BUTTON_MISC1},
    {false, SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1}, {false, SDL_GAMEPAD_BUTTON_LEFT_PADDLE1},
};

// The gamepad's axes in the order of the stick axes X, Y, Z, R, U, V.
constexpr SDL_GamepadAxis PAD_AXES[STICK_AXES] = {
    SDL_GAMEPAD_AXIS_LEFTX,         SDL_GAMEPAD_AXIS_LEFTY,  SDL_GAMEPAD_AXIS_LEFT_TRIGGER,
    SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_GAMEPAD_AXIS_RIGHTX, SDL_GAMEPAD_AXIS_RIGHTY,
};

// The D-pad, and a hat's straight directions, in the order of the point-of-view keys.
constexpr SDL_GamepadButton PAD_POV[POV_DIRECTIONS] = {SDL_GAMEPAD_BUTTON_DPAD_UP, SDL_GAMEPAD_BUTTON_DPAD_DOWN,
                                                        SDL_GAMEPAD_BUTTON_DPAD_LEFT, SDL_GAMEPAD_BUTTON_DPAD_RIGHT};
constexpr uint8_t HAT_POV[POV_DIRECTIONS] = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};

// The left keys of Ctrl, Shift and Alt (scancode order); each right key is the next number.
constexpr int32_t SIDED_MODIFIER_KEYS[] = {KEY_LeftCtrl, KEY_LeftShift, KEY_LeftAlt};

bool IsPressed(SDL_Gamepad* Gamepad, const FPadButton& Button)
{
    if (Button.bTrigger)
        return SDL_GetGamepadAxis(Gamepad, static_cast<SDL_GamepadAxis>(Button.Id)) > TRIGGER_PRESSED;
    return SDL_GetGamepadButton(Gamepad, static_cast<SDL_GamepadButton>(Button.Id));
}

// Axes X, Y, Z take ScaleXYZ and DeadZoneXYZ; R, U, V the RUV ones. Y and V are vertical.
bool IsRUV(int32_t Axis)
{
    return Axis >= 3;
}

bool IsVertical(int32_t Axis)
{
    return Axis == 1 || Axis == 5;
}

// One frame's findings: the keys the joystick part dealt with, and the keys the keyboard and
// mouse hold.
struct FPollTables
{
    bool JoystickHandled[KEY_TABLE] = {};
    bool PolledDown[KEY_TABLE] = {};
};

class FInputPoll
{
public:
    FInputPoll(UWindowsViewport& InViewport, const UWindowsClient& InClient)
        : Viewport(InViewport), Client(InClient), KeyDown(InViewport.Input->KeyDown)
    {
    }

    void PollGamepad(SDL_Gamepad* Gamepad);
    void PollJoystick(SDL_Joystick* Joystick);
    void PollKeyboardAndMouse();
    void Resynchronise(bool bFocus);

private:
    // The button's key pressed or released as the device holds it.
    void FollowButton(int32_t Key, bool bPressed);
    // The point of view's key pressed while the device holds it; its release is the
    // resynchronisation's, which finds it neither handled nor held.
    void HoldPov(int32_t Direction);
    void SendAxis(int32_t Axis, float Value);
    float AxisScale(int32_t Axis) const;

    UWindowsViewport& Viewport;
    const UWindowsClient& Client;
    const uint8_t* KeyDown;
    FPollTables Tables;
};

void FInputPoll::FollowButton(int32_t Key, bool bPressed)
{
    if (bPressed && !KeyDown[Key])
        Viewport.CauseInputEvent(Key, IST_Press, 0.0f);
    else if (!bPressed && KeyDown[Key])
        Viewport.CauseInputEvent(Key, IST_Release, 0.0f);
    Tables.JoystickHandled[Key] = true;
}

void FInputPoll::HoldPov(int32_t Direction)
{
    const int32_t Key = KEY_PovUp + Direction;
    if (!KeyDown[Key])
        Viewport.CauseInputEvent(Key, IST_Press, 0.0f);
    Tables.JoystickHandled[Key] = true;
}

float FInputPoll::AxisScale(int32_t Axis) const
{
    const float Scale = IsRUV(Axis) ? Client.ScaleRUV : Client.ScaleXYZ;
    // Pushing a stick forward reads negative; the engine's vertical axes want it positive.
    const float Sign = Client.InvertVertical ? 1.0f : -1.0f;
    return IsVertical(Axis) ? Scale * Sign : Scale;
}

void FInputPoll::SendAxis(int32_t Axis, float Value)
{
    Viewport.CauseInputEvent(STICK_AXIS_KEYS[Axis], IST_Axis, Value * AxisScale(Axis));
}

// Every axis is sent every frame, at rest too, and always with the dead zone.
void FInputPoll::PollGamepad(SDL_Gamepad* Gamepad)
{
    for (int32_t i = 0; i < JOYSTICK_BUTTONS; i++)
        FollowButton(KEY_JoyButton1 + i, IsPressed(Gamepad, PAD_BUTTONS[i]));
    for (int32_t Axis = 0; Axis < STICK_AXES; Axis++)
        SendAxis(Axis, ApplyDeadZone(StickValue(SDL_GetGamepadAxis(Gamepad, PAD_AXES[Axis]))));
    for (int32_t Direction = 0; Direction < POV_DIRECTIONS; Direction++)
    {
        if (SDL_GetGamepadButton(Gamepad, PAD_POV[Direction]))
            HoldPov(Direction);
    }
}

// A joystick's dead zones are settings; only its first hat's straight directions count.
void FInputPoll::PollJoystick(SDL_Joystick* Joystick)
{
    const int32_t Buttons = SDL_GetNumJoystickButtons(Joystick);
    for (int32_t i = 0; i < Buttons && i < JOYSTICK_BUTTONS; i++)
        FollowButton(KEY_JoyButton1 + i, SDL_GetJoystickButton(Joystick, i));
    const int32_t Axes = SDL_GetNumJoystickAxes(Joystick);
    for (int32_t Axis = 0; Axis < Axes && Axis < STICK_AXES; Axis++)
    {
        const float Value = StickValue(SDL_GetJoystickAxis(Joystick, Axis));
        const bool bDeadZone = IsRUV(Axis) ? Client.DeadZoneRUV : Client.DeadZoneXYZ;
        SendAxis(Axis, bDeadZone ? ApplyDeadZone(Value) : Value);
    }
    if (SDL_GetNumJoystickHats(Joystick) < 1)
        return;
    const uint8_t Hat = SDL_GetJoystickHat(Joystick, 0);
    for (int32_t Direction = 0; Direction < POV_DIRECTIONS; Direction++)
    {
        if (Hat == HAT_POV[Direction])
            HoldPov(Direction);
    }
}

// The left and right modifiers have keys of their own besides the shared ones.
void FInputPoll::PollKeyboardAndMouse()
{
    int Count = 0;
    const bool* Held = SDL_GetKeyboardState(&Count);
    for (int32_t Scancode = 0; Held && Scancode < Count; Scancode++)
    {
        if (!Held[Scancode])
            continue;
        Tables.PolledDown[UWindowsViewport::MapKey(Scancode)] = true;
        if (Scancode >= SDL_SCANCODE_LCTRL && Scancode <= SDL_SCANCODE_RALT && Scancode != SDL_SCANCODE_LGUI)
        {
            const bool bRight = Scancode >= SDL_SCANCODE_RCTRL;
            const int32_t Modifier = Scancode - (bRight ? SDL_SCANCODE_RCTRL : SDL_SCANCODE_LCTRL);
            Tables.PolledDown[SIDED_MODIFIER_KEYS[Modifier] + (bRight ? 1 : 0)] = true;
        }
    }
    const SDL_MouseButtonFlags Mouse = SDL_GetMouseState(nullptr, nullptr);
    for (int32_t b = 0; b < MOUSE_BUTTONS; b++)
    {
        if (Mouse & SDL_BUTTON_MASK(SDL_BUTTONS[b]))
            Tables.PolledDown[MOUSE_BUTTON_KEYS[b]] = true;
    }
    Tables.PolledDown[0] = false;
}

// Keys 0 to 254: the input's table has no key 255.
void FInputPoll::Resynchronise(bool bFocus)
{
    for (int32_t Key = 0; Key < IK_MAX; Key++)
    {
        if (Tables.JoystickHandled[Key])
            continue;
        if (KeyDown[Key] && !Tables.PolledDown[Key])
            Viewport.CauseInputEvent(Key, IST_Release, 0.0f);
        else if (!KeyDown[Key] && Tables.PolledDown[Key] && bFocus)
            Viewport.CauseInputEvent(Key, IST_Press, 0.0f);
    }
}
}

float SdlInput::StickValue(int16_t Raw)
{
    return static_cast<float>(Raw) / STICK_RANGE;
}

float SdlInput::ApplyDeadZone(float Value)
{
    if (Value > DEAD_ZONE)
        return (Value - DEAD_ZONE) / LIVE_RANGE;
    if (Value < -DEAD_ZONE)
        return (Value + DEAD_ZONE) / LIVE_RANGE;
    return 0.0f;
}

void UWindowsViewport::UpdateInput(UBOOL Focus)
{
    const UWindowsClient& Owner = *Client();
    FInputPoll Poll(*this, Owner);
    if (Owner.Gamepad)
        Poll.PollGamepad(Owner.Gamepad);
    else if (Owner.Joystick)
        Poll.PollJoystick(Owner.Joystick);
    Poll.PollKeyboardAndMouse();
    Poll.Resynchronise(Focus && Window && SDL_GetKeyboardFocus() == Window);
}
