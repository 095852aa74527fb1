// The input events of an SDL viewport's window: keys, text, mouse motion, buttons and the wheel,
// each handed to the engine through the harness. A frame is drawn after input the engine took.
#include "Input/VoSDLInput.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>

#include <cmath>

#include "Client/VoSDLClient.h"
#include "CoreGlobals.h"
#include "Viewport/VoSDLViewport.h"
#include "VoEngine.h"
#include "VoPawnClasses.h"
#include "VoTestHarness.h"
#include "VoText.h"

using namespace SdlInput;

namespace
{
// Typed text reaches the engine 8-bit, at most this many bytes of it an event.
constexpr int32_t TEXT_BUFFER = 256;
// A wheel step as an axis amount.
constexpr float WHEEL_STEP = 120.0f;
// Motion beyond this many units (|dx| + |dy|) while a button is held makes its release no click.
constexpr float CLICK_SLOP = 4.0f;

// Alt+Return switches between window and full screen and is not input.
bool IsFullscreenToggle(const SDL_KeyboardEvent& Key)
{
    return UWindowsViewport::MapKey(Key.scancode) == KEY_Return && (Key.mod & SDL_KMOD_ALT);
}

// Keys whose character the console also wants, which SDL sends no text for.
bool IsControlCharacter(int32_t Key)
{
    return Key == KEY_Backspace || Key == KEY_Tab || Key == KEY_Escape;
}
}

int32_t SdlInput::MouseButtonIndex(uint8_t SdlButton)
{
    for (int32_t b = 0; b < MOUSE_BUTTONS; b++)
    {
        if (SDL_BUTTONS[b] == SdlButton)
            return b;
    }
    return -1;
}

uint32_t SdlInput::MouseButtonFlags(SDL_MouseButtonFlags Held, const uint8_t* KeyDown)
{
    uint32_t Flags = 0;
    for (int32_t b = 0; b < MOUSE_BUTTONS; b++)
    {
        if (Held & SDL_BUTTON_MASK(SDL_BUTTONS[b]))
            Flags |= static_cast<uint32_t>(MOUSE_BUTTON_KEYS[b]);
    }
    if (KeyDown[KEY_Ctrl])
        Flags |= MOUSE_Ctrl;
    if (KeyDown[KEY_Shift])
        Flags |= MOUSE_Shift;
    if (KeyDown[KEY_Alt])
        Flags |= MOUSE_Alt;
    return Flags;
}

UBOOL UWindowsViewport::CauseInputEvent(int32_t Key, EInputAction Action, float Delta)
{
    if (Key < 1 || Key >= IK_MAX)
        return 0;
    if (!GTestHarness.RecordInputEvent(Key, Action, Delta))
        return 0;
    return Client()->Engine->InputEvent(this, static_cast<uint8_t>(Key), Action, Delta);
}

UBOOL UWindowsViewport::IsRealTime() const
{
    return Actor && (static_cast<uint32_t>(Actor->ShowFlags) & SHOW_RealTime);
}

void UWindowsViewport::RepaintAfterInput()
{
    if (!IsRealTime())
        Repaint(1);
}

uint32_t UWindowsViewport::MouseButtons() const
{
    return MouseButtonFlags(SDL_GetMouseState(nullptr, nullptr), Input->KeyDown);
}

void UWindowsViewport::HandleInputEvent(const SDL_Event& Event)
{
    if (Event.type == SDL_EVENT_KEY_DOWN && IsFullscreenToggle(Event.key))
    {
        if (!Event.key.repeat)
            AttemptFullscreen();
        return;
    }
    // The harness replays what was recorded: live input must not reach the engine meanwhile,
    // not even the mouse calls that bypass its filter.
    if (GTestHarness.RefusesLiveInput())
        return;
    UBOOL Handled = 0;
    switch (Event.type)
    {
    case SDL_EVENT_KEY_DOWN:
        Handled = HandleKeyDown(Event.key);
        break;
    case SDL_EVENT_KEY_UP:
        Handled = CauseInputEvent(MapKey(Event.key.scancode), IST_Release, 0.0f);
        break;
    case SDL_EVENT_TEXT_INPUT:
        Handled = HandleTextInput(Event.text.text);
        break;
    case SDL_EVENT_MOUSE_MOTION:
        HandleMouseMotion(Event.motion); // repaints by its own rule
        break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
        Handled = HandleMouseButton(Event.button);
        break;
    case SDL_EVENT_MOUSE_WHEEL:
        Handled = HandleMouseWheel(Event.wheel);
        break;
    default:
        break;
    }
    if (Handled)
        RepaintAfterInput();
}

// A press; held keys repeat it, which the input's key-down table refuses. Backspace, tab and
// escape also go to the console as characters.
UBOOL UWindowsViewport::HandleKeyDown(const SDL_KeyboardEvent& Key)
{
    const int32_t Number = MapKey(Key.scancode);
    UBOOL Handled = CauseInputEvent(Number, IST_Press, 0.0f);
    if (IsControlCharacter(Number) && GTestHarness.RecordKey(Number) &&
        Client()->Engine->Key(this, static_cast<uint8_t>(Number)))
        Handled = 1;
    return Handled;
}

// Each character of the text, 8-bit, except carriage returns (the Return key is input of its own).
UBOOL UWindowsViewport::HandleTextInput(const char* Utf8)
{
    if (!Utf8)
        return 0;
    char Text[TEXT_BUFFER];
    appUtf8ToAnsi(Utf8, Text, sizeof(Text));
    UBOOL Handled = 0;
    for (const char* Each = Text; *Each; Each++)
    {
        const uint8_t Character = static_cast<uint8_t>(*Each);
        if (Character != KEY_Return && GTestHarness.RecordKey(Character) && Client()->Engine->Key(this, Character))
            Handled = 1;
    }
    return Handled;
}

// Captured (or full screen), motion is relative and drives the mouse axes; otherwise the
// engine learns where the pointer is, and the selected system cursor shows when asked for.
void UWindowsViewport::HandleMouseMotion(const SDL_MouseMotionEvent& Motion)
{
    const float Density = PixelDensity();
    MouseX = Motion.x * Density;
    MouseY = Motion.y * Density;
    UEngine* Engine = Client()->Engine;
    if (!MouseCaptured && !IsFullscreen())
    {
        Engine->MousePosition(this, MouseButtons(), MouseX, MouseY);
        if ((MouseFlags & MOUSE_ShowCursor) && SelectedCursor < CURSOR_COUNT)
            SDL_SetCursor(Cursors[SelectedCursor]);
        return;
    }
    const float DX = Motion.xrel, DY = Motion.yrel;
    if (DX != 0.0f || DY != 0.0f)
        Engine->MouseDelta(this, MouseButtons(), DX, DY);
    if (std::fabs(DX) + std::fabs(DY) > CLICK_SLOP)
    {
        for (int32_t b = 0; b < MOUSE_BUTTONS; b++)
        {
            if (Motion.state & SDL_BUTTON_MASK(SDL_BUTTONS[b]))
                ButtonMoved[b] = 1;
        }
    }
    if (DX != 0.0f)
        CauseInputEvent(KEY_MouseX, IST_Axis, DX);
    if (DY != 0.0f)
        CauseInputEvent(KEY_MouseY, IST_Axis, -DY);
    if (IsRealTime())
        return;
    if (!Input->KeyDown[KEY_Space])
    {
        Repaint(1);
        return;
    }
    const UWindowsClient* Owner = Client();
    for (int32_t i = 0; i < Owner->Viewports.Num(); i++)
        Owner->Viewports(i)->Repaint(1);
}

// A press starts a drag; a release ends it once no button is held, and is a click unless the
// mouse moved while a button was held (a full-screen release is never a click).
UBOOL UWindowsViewport::HandleMouseButton(const SDL_MouseButtonEvent& Button)
{
    const int32_t b = MouseButtonIndex(Button.button);
    if (b < 0)
        return 0;
    const int32_t Key = MOUSE_BUTTON_KEYS[b];
    if (Button.type == SDL_EVENT_MOUSE_BUTTON_DOWN)
    {
        ButtonMoved[b] = 0;
        const UBOOL Handled = CauseInputEvent(Key, IST_Press, 0.0f);
        SetDrag(1);
        return Handled;
    }
    UBOOL Handled = CauseInputEvent(Key, IST_Release, 0.0f);
    const uint8_t* Down = Input->KeyDown;
    if (!Down[MOUSE_BUTTON_KEYS[0]] && !Down[MOUSE_BUTTON_KEYS[1]] && !Down[MOUSE_BUTTON_KEYS[2]])
    {
        if (IsFullscreen())
        {
            ButtonMoved[b] = 0;
            return Handled;
        }
        SetDrag(0);
    }
    if (!IsFullscreen() && SizeX && SizeY && !ButtonMoved[0] && !ButtonMoved[1] && !ButtonMoved[2])
    {
        const float Density = PixelDensity();
        Client()->Engine->Click(this, static_cast<uint32_t>(Key), Button.x * Density, Button.y * Density);
        Handled = 1;
    }
    ButtonMoved[b] = 0;
    return Handled;
}

// Whole steps only: SDL reports fractions of a step (a touchpad's), which add up here until
// they make one.
UBOOL UWindowsViewport::HandleMouseWheel(const SDL_MouseWheelEvent& Wheel)
{
    if (!std::isfinite(Wheel.y))
        return 0;
    WheelRemainder += Wheel.y;
    const float Steps = std::trunc(WheelRemainder);
    WheelRemainder -= Steps;
    const float Notches = Wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -Steps : Steps;
    if (Notches == 0.0f)
        return 0;
    UBOOL Handled = CauseInputEvent(KEY_MouseWheel, IST_Axis, Notches * WHEEL_STEP);
    const int32_t StepKey = Notches > 0.0f ? KEY_WheelUp : KEY_WheelDown;
    Handled |= CauseInputEvent(StepKey, IST_Press, 0.0f);
    Handled |= CauseInputEvent(StepKey, IST_Release, 0.0f);
    return Handled;
}
