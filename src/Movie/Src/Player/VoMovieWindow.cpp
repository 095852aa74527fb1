/*
 * Shows movie frames in an SDL window. Open builds a chain of video part, window, renderer and
 * texture; Update then fills the texture and Present draws it, both only after Open has succeeded.
 * Close undoes whatever part of the chain exists, so a failed Open and the destructor share it.
 */
#include "VoMovieWindow.h"

#include <SDL3/SDL.h>

#include "VoOutputDevice.h"

FMovieWindow::~FMovieWindow()
{
    Close();
}

bool FMovieWindow::Open(int32_t InWidth, int32_t Height, bool bFullscreen)
{
    Width = InWidth;
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO))
    {
        GLog->Logf(NAME_Warning, "Movie: SDL could not start its video: %s", SDL_GetError());
        return false;
    }
    bVideoStarted = true;
    Window = SDL_CreateWindow("", Width, Height, bFullscreen ? SDL_WINDOW_FULLSCREEN : 0);
    if (Window && !bFullscreen)
        SDL_SetWindowPosition(Window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    if (Window)
    {
        Renderer = SDL_CreateRenderer(Window, "vulkan");
        if (!Renderer)
            Renderer = SDL_CreateRenderer(Window, nullptr);
    }
    if (Renderer)
        Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, Width, Height);
    // Each step runs only if the one before it succeeded, so a missing texture stands for a
    // failure anywhere in the chain.
    if (!Texture)
    {
        GLog->Logf(NAME_Warning, "Movie: no window to play it in: %s", SDL_GetError());
        Close();
        return false;
    }
    GLog->Logf(NAME_Init, "Movie: drawn by SDL's %s renderer", SDL_GetRendererName(Renderer));
    SDL_SetRenderLogicalPresentation(Renderer, Width, Height, SDL_LOGICAL_PRESENTATION_LETTERBOX);
    SDL_SetRenderVSync(Renderer, 1);
    if (bFullscreen)
        SDL_HideCursor();
    bOpened = true;
    return true;
}

void FMovieWindow::Close()
{
    // Only a completed Open may have hidden the cursor.
    if (bOpened)
        SDL_ShowCursor();
    bOpened = false;
    if (Texture)
        SDL_DestroyTexture(Texture);
    if (Renderer)
        SDL_DestroyRenderer(Renderer);
    if (Window)
        SDL_DestroyWindow(Window);
    // Cleared so that a second Close, from the destructor after a failed Open, finds nothing to
    // release.
    Texture = nullptr;
    Renderer = nullptr;
    Window = nullptr;
    if (bVideoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    bVideoStarted = false;
}

bool FMovieWindow::TakeSkipRequests()
{
    bool bSkip = false;
    SDL_Event Event;
    while (SDL_PollEvent(&Event))
    {
        switch (Event.type)
        {
        case SDL_EVENT_QUIT:
        case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            bSkip = true;
            break;
        case SDL_EVENT_KEY_DOWN:
            // A key still held from before the movie only repeats, and does not skip it.
            bSkip |= !Event.key.repeat;
            break;
        default:
            break;
        }
    }
    return bSkip;
}

void FMovieWindow::Update(const uint32_t* Pixels)
{
    // The pitch is in bytes, four a pixel: 640 pixels make 2560.
    SDL_UpdateTexture(Texture, nullptr, Pixels, Width * 4);
}

void FMovieWindow::Present()
{
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    SDL_RenderTexture(Renderer, Texture, nullptr, nullptr);
    SDL_RenderPresent(Renderer);
}
