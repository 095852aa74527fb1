// Input events for a viewport's window, pushed into SDL's queue as the window system would
// send them; the event pump then routes them.
#pragma once

#include <gtest/gtest.h>

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_keyboard.h>

#include "SdlSceneSupport.h"
#include "VoPumpEvents.h"

inline void PushInputEvent(SDL_Event& Event, UWindowsViewport* Viewport)
{
    Event.window.windowID = SDL_GetWindowID(Viewport->Window);
    ASSERT_TRUE(SDL_PushEvent(&Event)) << SDL_GetError();
}

inline void PushKey(UWindowsViewport* Viewport, bool Down, SDL_Scancode Scancode, SDL_Keymod Mod = SDL_KMOD_NONE,
                    bool Repeat = false)
{
    SDL_Event Event{};
    Event.type = Down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    Event.key.scancode = Scancode;
    Event.key.mod = Mod;
    Event.key.down = Down;
    Event.key.repeat = Repeat;
    PushInputEvent(Event, Viewport);
}

// Text must outlive the pump that delivers it.
inline void PushText(UWindowsViewport* Viewport, const char* Utf8)
{
    SDL_Event Event{};
    Event.type = SDL_EVENT_TEXT_INPUT;
    Event.text.text = Utf8;
    PushInputEvent(Event, Viewport);
}

inline void PushMotion(UWindowsViewport* Viewport, float X, float Y, float DX, float DY,
                       SDL_MouseButtonFlags Held = 0)
{
    SDL_Event Event{};
    Event.type = SDL_EVENT_MOUSE_MOTION;
    Event.motion.x = X;
    Event.motion.y = Y;
    Event.motion.xrel = DX;
    Event.motion.yrel = DY;
    Event.motion.state = Held;
    PushInputEvent(Event, Viewport);
}

inline void PushButton(UWindowsViewport* Viewport, bool Down, uint8_t Button, float X = 10.0f, float Y = 20.0f)
{
    SDL_Event Event{};
    Event.type = Down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    Event.button.button = Button;
    Event.button.down = Down;
    Event.button.x = X;
    Event.button.y = Y;
    PushInputEvent(Event, Viewport);
}

inline void PushWheel(UWindowsViewport* Viewport, float Y, bool Flipped = false)
{
    SDL_Event Event{};
    Event.type = SDL_EVENT_MOUSE_WHEEL;
    Event.wheel.y = Y;
    Event.wheel.direction = Flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    PushInputEvent(Event, Viewport);
}

// A viewport with the null device in a window, its start's events drained and nothing noted.
inline UWindowsViewport* OpenInputViewport(FSdlScene& Scene)
{
    UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
    appPumpEvents();
    TakeLog();
    Scene.Recorded().TakeInput();
    return Viewport;
}

// What the engine's input handlers received from the events pushed meanwhile; Drawn holds the
// draws they caused.
inline std::vector<std::string> PumpedInput(FSdlScene& Scene)
{
    Scene.Recorded().TakeInput();
    Scene.Recorded().Drawn.clear();
    appPumpEvents();
    return Scene.Recorded().TakeInput();
}

using FInputCalls = std::vector<std::string>;
