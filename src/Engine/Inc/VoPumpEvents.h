// The window system's events, pumped once a frame by the main loop.
#pragma once

#include "CoreTypes.h"

union SDL_Event;

// The platform viewport's handler of one event of its window; the platform client installs it
// at its start and takes it away at its end (the Engine knows no platform viewport).
using FViewportEventHandler = void (*)(void* Viewport, const SDL_Event& Event);
extern FViewportEventHandler GViewportEventHandler;

// Set when a joystick was plugged in or pulled out; the platform client rescans at its next
// tick and clears it.
extern UBOOL GJoystickRescan;

// The name of a window's pointer property that holds the viewport it belongs to.
inline constexpr const char* VIEWPORT_WINDOW_PROPERTY = "Tessarc.Viewport";

// Drains SDL's event queue: a quit event (the last window closed, the session ending) asks for
// an orderly exit (GIsRequestingExit), a joystick plugged in or out asks for a rescan, and the
// window, key, text and mouse events go to the viewport their window names. Events of windows
// that name no viewport are dropped, as is every event while no handler is installed.
void appPumpEvents();
