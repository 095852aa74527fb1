// The SDL viewport's input: the engine's key numbers of the inputs that are not keyboard keys,
// and the small rules that the events and the poll share.
//
// Keyboard keys take the Windows virtual-key numbers; the mouse buttons are 1 (left), 2 (right)
// and 4 (middle); joystick buttons 200 to 215; the axes 224-227 and 232-233 (joystick X, Y, Z,
// R, U, V), 228-229 (mouse X, Y) and 231 (the wheel, 120 a step); 236 and 237 the wheel's steps
// up and down, pressed and released at once; 240 to 243 the point of view up, down, left, right.
#pragma once

#include <SDL3/SDL_mouse.h>

#include <cstdint>

namespace SdlInput
{
inline constexpr int32_t KEY_Backspace = 8;
inline constexpr int32_t KEY_Tab = 9;
inline constexpr int32_t KEY_Return = 13;
inline constexpr int32_t KEY_Shift = 16;
inline constexpr int32_t KEY_Ctrl = 17;
inline constexpr int32_t KEY_Alt = 18;
inline constexpr int32_t KEY_Escape = 27;
inline constexpr int32_t KEY_Space = 32;
inline constexpr int32_t KEY_LeftShift = 160;
inline constexpr int32_t KEY_LeftCtrl = 162;
inline constexpr int32_t KEY_LeftAlt = 164;
inline constexpr int32_t KEY_JoyButton1 = 200;
inline constexpr int32_t KEY_MouseX = 228;
inline constexpr int32_t KEY_MouseY = 229;
inline constexpr int32_t KEY_MouseWheel = 231;
inline constexpr int32_t KEY_WheelUp = 236;
inline constexpr int32_t KEY_WheelDown = 237;
inline constexpr int32_t KEY_PovUp = 240;
// Every key number fits a table of this many entries.
inline constexpr int32_t KEY_TABLE = 256;

// The engine's mouse buttons, left, right, middle, and the SDL buttons they are.
inline constexpr int32_t MOUSE_BUTTONS = 3;
inline constexpr int32_t MOUSE_BUTTON_KEYS[MOUSE_BUTTONS] = {1, 2, 4};
inline constexpr uint8_t SDL_BUTTONS[MOUSE_BUTTONS] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
// The engine's flags of the input's Ctrl, Shift and Alt held with a mouse event.
inline constexpr uint32_t MOUSE_Ctrl = 0x80;
inline constexpr uint32_t MOUSE_Shift = 0x100;
inline constexpr uint32_t MOUSE_Alt = 0x200;

// The engine's axis of each of the six stick axes X, Y, Z, R, U, V.
inline constexpr int32_t STICK_AXES = 6;
inline constexpr int32_t STICK_AXIS_KEYS[STICK_AXES] = {224, 225, 226, 227, 232, 233};

// The engine's button index (0 left, 1 right, 2 middle) of an SDL button; -1 for the others.
int32_t MouseButtonIndex(uint8_t SdlButton);
// The engine's button flags of SDL's held buttons, with the modifiers the input's key-down
// table holds (KeyDown: the input's table of 255 keys).
uint32_t MouseButtonFlags(SDL_MouseButtonFlags Held, const uint8_t* KeyDown);
// A stick's raw position as -1 to 1.
float StickValue(int16_t Raw);
// Positions within 0.2 of the centre are 0; the rest is spread over the whole range again.
float ApplyDeadZone(float Value);
}
