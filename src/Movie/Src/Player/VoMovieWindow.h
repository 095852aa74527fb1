// The movie's window: SDL's video part, a window of the picture's size (full screen or
// centred), a renderer (Vulkan when SDL has it, else SDL's default) and a streaming texture
// the frames are copied into. Everything is destroyed, and SDL's video part stopped, with the
// window.
#pragma once

#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class FMovieWindow
{
public:
    FMovieWindow() = default;
    FMovieWindow(const FMovieWindow&) = delete;
    FMovieWindow& operator=(const FMovieWindow&) = delete;
    ~FMovieWindow();

    // Starts SDL's video part and opens the window; false with a warning when it cannot.
    bool Open(int32_t Width, int32_t Height, bool bFullscreen);

    // Takes every pending event; whether one of them asks to skip the movie.
    bool TakeSkipRequests();

    // Copies the picture (Width x Height pixels, 0xAARRGGBB) into the texture.
    void Update(const uint32_t* Pixels);

    // Clears to black, draws the texture over the picture's area and presents.
    void Present();

private:
    void Close();

    bool bVideoStarted = false;
    bool bOpened = false; // the movie plays in it: the cursor is shown again at the end
    int32_t Width = 0;
    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Texture = nullptr;
};
