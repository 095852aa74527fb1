// Only the SDL viewport puts itself on a window, so a window that carries the viewport is both
// the proof that the viewport is an SDL viewport and the window itself; the device needs no
// view of the platform module's class.
#include "VoViewportWindow.h"

#include <SDL3/SDL.h>

SDL_Window* FindViewportWindow(UViewport* Viewport)
{
    if (!Viewport || !SDL_WasInit(SDL_INIT_VIDEO))
        return nullptr;
    int Count = 0;
    SDL_Window** Windows = SDL_GetWindows(&Count);
    SDL_Window* Found = nullptr;
    for (int i = 0; Windows && i < Count && !Found; i++)
    {
        if (SDL_GetPointerProperty(SDL_GetWindowProperties(Windows[i]), VIEWPORT_WINDOW_PROPERTY, nullptr) == Viewport)
            Found = Windows[i];
    }
    SDL_free(Windows);
    return Found;
}
