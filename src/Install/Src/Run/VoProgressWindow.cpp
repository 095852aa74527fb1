/*
 * Runs the install on a second thread while the calling thread polls events, draws and sleeps in a
 * loop. The loop and the worker meet in the run's atomics and the locked status text: bCancel goes
 * to the worker, the counters and bDone come back. When bDone is set the loop ends and the worker
 * is joined, and only then may the caller read the results. The window is optional, and the loop
 * is the same without it.
 */
#include "VoProgressWindow.h"

#include "VoInstallLog.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>

#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

namespace
{
constexpr uint64_t BytesPerMegabyte = 1048576;
constexpr float TextX = 20;
constexpr SDL_FRect BarArea = {20, 56, 520, 20};

// The window for the length of the run. Either part may be missing: the run goes on without.
class FProgressWindow
{
public:
    FProgressWindow()
    {
        if (!SDL_InitSubSystem(SDL_INIT_VIDEO))
            return;
        Window = SDL_CreateWindow("Installing The Umbrine", 560, 120, 0);
        if (Window)
        {
            SDL_SetWindowPosition(Window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            Renderer = SDL_CreateRenderer(Window, "vulkan");
            // A null name lets SDL choose a renderer itself when there is no Vulkan one.
            if (!Renderer)
                Renderer = SDL_CreateRenderer(Window, nullptr);
        }
        if (Renderer)
            SDL_SetRenderVSync(Renderer, 1);
        else
            InstallLog(std::string("No progress window: ") + SDL_GetError());
    }

    ~FProgressWindow()
    {
        // The renderer goes before the window it draws to, and both before the video subsystem.
        if (Renderer)
            SDL_DestroyRenderer(Renderer);
        if (Window)
            SDL_DestroyWindow(Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    FProgressWindow(const FProgressWindow&) = delete;
    FProgressWindow& operator=(const FProgressWindow&) = delete;

    SDL_Renderer* Renderer = nullptr;

private:
    SDL_Window* Window = nullptr;
};

// A worker that can't be started fails the run like any other failure.
std::thread StartWorker(FInstall& Install)
{
    try
    {
        // std::thread copies its arguments, and an FInstall, with its mutex and atomics, can't be
        // copied; hence the reference wrapper.
        return std::thread(InstallWorker, std::ref(Install));
    }
    catch (const std::system_error& Failure)
    {
        Install.Error = std::string("The installation can't be started: ") + Failure.what() + ".";
        // No worker will set this, and without it the loop in RunInstallWithProgress would never
        // end. bResult keeps its initial false.
        Install.bDone = true;
        return {};
    }
}

void PollCancel(FInstall& Install)
{
    SDL_Event Event;
    // Empties the queue on every pass, which also keeps the window responsive. The flag is only a
    // request: the worker sees it at its next block or file.
    while (SDL_PollEvent(&Event))
        if (Event.type == SDL_EVENT_QUIT || Event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED)
            Install.bCancel = true;
}

void DrawText(SDL_Renderer* Renderer, float Y, const char* Text)
{
    SDL_SetRenderDrawColor(Renderer, 230, 230, 230, 255);
    SDL_RenderDebugText(Renderer, TextX, Y, Text);
}
} // namespace

void InstallWorker(FInstall& Install)
{
    // An exception would end the process from this thread; the installer reports instead.
    try
    {
        Install.bResult = Install.Install();
    }
    catch (const std::exception& Failure)
    {
        Install.bResult = false;
        Install.Error = std::string("The installation failed: ") + Failure.what() + ".";
    }
    // A cancel is the failure that comes back without a text.
    if (!Install.bResult && Install.Error.empty())
        Install.Error = "The installation was stopped.";
    // Set last, after the result and its text, since it lets the main thread leave its loop.
    Install.bDone = true;
}

void FormatProgressStatus(char (&Line)[256], const char* Status, uint64_t BytesCopied, uint64_t BytesTotal)
{
    // The precision cuts and the width pads, so the numbers stay in one column. 5242880 of
    // 104857600 bytes reads "   5 of 100 MB" after the name.
    std::snprintf(Line, sizeof(Line), "%-40.40s %4u of %u MB", Status, uint32_t(BytesCopied / BytesPerMegabyte), uint32_t(BytesTotal / BytesPerMegabyte));
}

float ProgressFraction(uint64_t BytesCopied, uint64_t BytesTotal)
{
    return BytesTotal == 0 ? 0.0f : float(double(BytesCopied) / double(BytesTotal));
}

void DrawProgressFrame(SDL_Renderer* Renderer, FInstall& Install)
{
    const uint64_t Copied = Install.BytesCopied.load();
    const uint64_t Total = Install.BytesTotal.load();
    char Status[256];
    {
        // Held only for the copy, so the worker's SetStatus never waits for a frame to be drawn.
        std::lock_guard Lock(Install.StatusMutex);
        std::memcpy(Status, Install.Status, sizeof(Status));
    }
    char Line[256];
    FormatProgressStatus(Line, Status, Copied, Total);

    SDL_SetRenderDrawColor(Renderer, 16, 20, 32, 255);
    SDL_RenderClear(Renderer);
    DrawText(Renderer, 16, "Installing Orvane: Kessiril - The Umbrine");
    DrawText(Renderer, 32, "from your disc. This takes a minute or two.");
    DrawText(Renderer, 88, Line);
    SDL_SetRenderDrawColor(Renderer, 60, 66, 84, 255);
    SDL_RenderFillRect(Renderer, &BarArea);
    SDL_FRect Bar = BarArea;
    // A quarter done gives 0.25 * 520 = 130 units of width.
    Bar.w = BarArea.w * ProgressFraction(Copied, Total);
    // SDL's software renderer fills a column even for an empty rectangle.
    if (Bar.w > 0)
    {
        SDL_SetRenderDrawColor(Renderer, 232, 170, 60, 255);
        SDL_RenderFillRect(Renderer, &Bar);
    }
    SDL_RenderPresent(Renderer);
}

double RunInstallWithProgress(FInstall& Install)
{
    FProgressWindow Window;
    const uint64_t StartTicks = SDL_GetTicks();
    std::thread Worker = StartWorker(Install);
    // The body runs at least once, even when the worker couldn't be started and bDone is set
    // already.
    do
    {
        PollCancel(Install);
        if (Window.Renderer)
            DrawProgressFrame(Window.Renderer, Install);
        // Without a renderer nothing else slows the loop, and it would keep a processor busy.
        SDL_Delay(15);
    } while (!Install.bDone);
    // The empty thread that StartWorker returns on failure isn't joinable, and joining it would
    // throw.
    if (Worker.joinable())
        Worker.join();
    return double(SDL_GetTicks() - StartTicks) / 1000.0;
}
