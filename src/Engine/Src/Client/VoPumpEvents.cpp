#include "VoPumpEvents.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>

#include <cstddef>

#include "CoreGlobals.h"

FViewportEventHandler GViewportEventHandler = nullptr;
UBOOL GJoystickRescan = 0;

namespace
{
// Every event a viewport handles carries its window id where a window event does.
static_assert(offsetof(SDL_KeyboardEvent, windowID) == offsetof(SDL_WindowEvent, windowID));
static_assert(offsetof(SDL_TextInputEvent, windowID) == offsetof(SDL_WindowEvent, windowID));
static_assert(offsetof(SDL_MouseMotionEvent, windowID) == offsetof(SDL_WindowEvent, windowID));
static_assert(offsetof(SDL_MouseButtonEvent, windowID) == offsetof(SDL_WindowEvent, windowID));
static_assert(offsetof(SDL_MouseWheelEvent, windowID) == offsetof(SDL_WindowEvent, windowID));
// The window events a viewport receives.
constexpr uint32_t FIRST_WINDOW_EVENT = 0x202;
constexpr uint32_t LAST_WINDOW_EVENT = 0x21A;
static_assert(FIRST_WINDOW_EVENT == SDL_EVENT_WINDOW_FIRST && LAST_WINDOW_EVENT == SDL_EVENT_WINDOW_LAST);

// The events a viewport handles: its window's, keys, text and the mouse.
bool IsViewportEvent(uint32_t Type)
{
    switch (Type)
    {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
    case SDL_EVENT_TEXT_INPUT:
    case SDL_EVENT_MOUSE_MOTION:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
    case SDL_EVENT_MOUSE_WHEEL:
        return true;
    default:
        return Type >= FIRST_WINDOW_EVENT && Type <= LAST_WINDOW_EVENT;
    }
}

// The viewport that the event's window names, or null (no window, or one made elsewhere).
void* ViewportOf(const SDL_Event& Event)
{
    const SDL_WindowID Id = Event.window.windowID;
    SDL_Window* Window = Id ? SDL_GetWindowFromID(Id) : nullptr;
    if (!Window)
        return nullptr;
    return SDL_GetPointerProperty(SDL_GetWindowProperties(Window), VIEWPORT_WINDOW_PROPERTY, nullptr);
}
}

void appPumpEvents()
{
    SDL_Event Event;
    while (SDL_PollEvent(&Event))
    {
        if (Event.type == SDL_EVENT_QUIT)
            GIsRequestingExit = 1;
        else if (Event.type == SDL_EVENT_JOYSTICK_ADDED || Event.type == SDL_EVENT_JOYSTICK_REMOVED)
            GJoystickRescan = 1;
        else if (IsViewportEvent(Event.type) && GViewportEventHandler)
        {
            if (void* Viewport = ViewportOf(Event))
                GViewportEventHandler(Viewport, Event);
        }
    }
}
