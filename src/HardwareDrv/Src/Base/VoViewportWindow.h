// The SDL window of a viewport, as the hardware base's Init looks for it.
#pragma once

struct SDL_Window;
class UViewport;

// The property by which the SDL viewport names itself on its window (the event pump routes
// events by it too).
inline constexpr const char* VIEWPORT_WINDOW_PROPERTY = "Tessarc.Viewport";

// The SDL window that carries the viewport in its VIEWPORT_WINDOW_PROPERTY; null when the
// viewport has none (another kind of viewport, a closed window, SDL's video not started).
SDL_Window* FindViewportWindow(UViewport* Viewport);
