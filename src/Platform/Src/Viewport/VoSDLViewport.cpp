// The SDL viewport's life, its frame bracket, window title, cursor and mouse capture.
#include "Viewport/VoSDLViewport.h"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_pixels.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>

#include <cmath>

#include "Client/VoSDLClient.h"
#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoInit.h"
#include "VoLocalizedText.h"
#include "VoPlatform.h"
#include "VoText.h"

namespace
{
// The system cursors in the order of Cursors: default, move, the four resize arrows, wait.
constexpr SDL_SystemCursor CURSOR_IDS[UWindowsViewport::CURSOR_COUNT] = {
    SDL_SystemCursor(0), SDL_SystemCursor(9), SDL_SystemCursor(6), SDL_SystemCursor(8),
    SDL_SystemCursor(5), SDL_SystemCursor(7), SDL_SystemCursor(2)};
static_assert(CURSOR_IDS[0] == SDL_SYSTEM_CURSOR_DEFAULT && CURSOR_IDS[1] == SDL_SYSTEM_CURSOR_MOVE &&
              CURSOR_IDS[2] == SDL_SYSTEM_CURSOR_NESW_RESIZE && CURSOR_IDS[3] == SDL_SYSTEM_CURSOR_NS_RESIZE &&
              CURSOR_IDS[4] == SDL_SYSTEM_CURSOR_NWSE_RESIZE && CURSOR_IDS[5] == SDL_SYSTEM_CURSOR_EW_RESIZE &&
              CURSOR_IDS[6] == SDL_SYSTEM_CURSOR_WAIT);
static_assert(UWindowsViewport::CURSOR_Wait == 6);
constexpr int32_t CYCLE_OVERHEAD = 34;
constexpr int32_t DEFAULT_DESKTOP_X = 640;
constexpr int32_t DEFAULT_DESKTOP_Y = 480;
constexpr int32_t TITLE_BUFFER = 256;

// A packed pixel format (type bits 0x1 in the top four) of more than 16 bits a pixel.
bool IsDeepPackedFormat(SDL_PixelFormat Format)
{
    return ((uint32_t(Format) >> 28) & 0xF) == 0x1 && (uint32_t(Format) & 0xFF00) > 0x1000;
}
}

const char* WindowTitleText(char* Buffer, int32_t Size)
{
    return appAnsiToUtf8(LocalizeGeneral("Product", GPackage), Buffer, Size);
}

void UWindowsViewport::ConstructFields()
{
    UViewport::ConstructFields();
    const SDL_DisplayMode* Mode = SDL_GetDesktopDisplayMode(SDL_GetPrimaryDisplay());
    if (!Mode || IsDeepPackedFormat(Mode->format))
        ColorBytes = DesktopColorBytes = 4;
    else
    {
        ColorBytes = DesktopColorBytes = 2;
        Caps |= CC_Mask16Bit;
    }
    for (int32_t i = 0; i < CURSOR_COUNT; i++)
        Cursors[i] = SDL_CreateSystemCursor(CURSOR_IDS[i]);
}

UWindowsClient* UWindowsViewport::Client() const
{
    return static_cast<UWindowsClient*>(GetOuter());
}

void UWindowsViewport::Destroy()
{
    ReleaseRenderDevice();
    UViewport::Destroy();
    FreeTemporaryBuffer();
    ReleaseWindowSystem();
}

void UWindowsViewport::ReleaseWindowSystem()
{
    CloseWindow();
    if (Window)
    {
        SDL_DestroyWindow(Window);
        Window = nullptr;
    }
    for (SDL_Cursor*& Cursor : Cursors)
    {
        if (Cursor)
            SDL_DestroyCursor(Cursor);
        Cursor = nullptr;
    }
}

// The device goes with the viewport: GRenderDevice must not name it afterwards.
void UWindowsViewport::ReleaseRenderDevice()
{
    if (!RenDev)
        return;
    if (GRenderDevice == RenDev)
        GRenderDevice = nullptr;
    RenDev->Exit();
    delete RenDev;
    RenDev = nullptr;
}

void UWindowsViewport::FreeTemporaryBuffer()
{
    if (ScreenPointer)
        appFree(ScreenPointer);
    ScreenPointer = nullptr;
}

// The device is shut down before its window goes, as in CloseWindow.
void UWindowsViewport::ShutdownAfterError()
{
    if (RenDev)
        RenDev->RouteShutdownAfterError();
    if (Window)
    {
        SDL_SetWindowRelativeMouseMode(Window, false);
        SDL_DestroyWindow(Window);
        Window = nullptr;
    }
    UViewport::ShutdownAfterError();
}

void UWindowsViewport::CloseWindow()
{
    if (!Window || Closing)
        return;
    Closing = 1;
    if (IsFullscreen())
        EndFullscreen();
    SetMouseCapture(0, 0, 0);
    SetDrag(0);
    // A GPU device's swap chain and surface belong to the window, and SDL unloads the Vulkan
    // loader with the last Vulkan window: the device cannot outlive it.
    ReleaseRenderDevice();
    SDL_DestroyWindow(Window);
    Window = nullptr;
    GLog->Log("Closed viewport");
}

UBOOL UWindowsViewport::Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t RenderLockFlags,
                             uint8_t* HitData, int32_t* HitSize)
{
    Client()->BlitCycles -= static_cast<int32_t>(appCycles());
    if ((!Window && !(BlitFlags & BLIT_Temporary)) || HoldCount > 0 || !SizeX || !SizeY || !RenDev)
        return 0;
    RowPixels = SizeX;
    Client()->BlitCycles += static_cast<int32_t>(appCycles()) - CYCLE_OVERHEAD;
    return UViewport::Lock(FlashScale, FlashFog, ScreenClear, RenderLockFlags, HitData, HitSize);
}

void UWindowsViewport::Unlock(UBOOL Blit)
{
    check(!HoldCount);
    Client()->BlitCycles = -static_cast<int32_t>(appCycles());
    UViewport::Unlock(Blit);
    Client()->BlitCycles += static_cast<int32_t>(appCycles()) - CYCLE_OVERHEAD;
}

void UWindowsViewport::Repaint(UBOOL Blit)
{
    Client()->Engine->Draw(this, Blit, nullptr, nullptr);
}

void* UWindowsViewport::GetWindow()
{
    if (!Window)
        return nullptr;
    return SDL_GetPointerProperty(SDL_GetWindowProperties(Window), "SDL.window.win32.hwnd", nullptr);
}

void UWindowsViewport::UpdateWindowTitle()
{
    if (HoldCount > 0 || !Window || IsFullscreen() || (BlitFlags & BLIT_Temporary))
        return;
    char Title[TITLE_BUFFER];
    SDL_SetWindowTitle(Window, WindowTitleText(Title, sizeof(Title)));
}

void UWindowsViewport::SetMouseCursor()
{
    SDL_SetCursor(GIsSlowTask ? Cursors[CURSOR_Wait] : SDL_GetDefaultCursor());
}

void UWindowsViewport::SetMouseCapture(UBOOL Capture, UBOOL Clip, UBOOL FocusOnly)
{
    MouseFlags = Capture ? (MouseFlags & ~MOUSE_Free) : (MouseFlags | MOUSE_Free);
    // A window manager gives the window its focus some frames after it shows, or on the click
    // that asked for the capture: a capture asked for before the focus is made when it comes.
    const UBOOL Unfocused = FocusOnly && SDL_GetKeyboardFocus() != Window;
    CapturePending = Window && Capture && Unfocused;
    if (!Window || Unfocused)
        return;
    if (Capture && !MouseCaptured)
    {
        SDL_GetGlobalMouseState(&SavedMouseX, &SavedMouseY);
        SDL_SetWindowRelativeMouseMode(Window, true);
        MouseCaptured = 1;
    }
    else if (!Capture && MouseCaptured)
    {
        SDL_SetWindowRelativeMouseMode(Window, false);
        SDL_WarpMouseGlobal(SavedMouseX, SavedMouseY);
        MouseCaptured = 0;
    }
    SDL_SetWindowMouseGrab(Window, Capture || Clip);
}

float UWindowsViewport::PixelDensity() const
{
    return Window ? SDL_GetWindowPixelDensity(Window) : 1.0f;
}

void UWindowsViewport::GetDesktopSize(int32_t& X, int32_t& Y)
{
    SDL_DisplayID Display = Window ? SDL_GetDisplayForWindow(Window) : 0;
    if (!Display)
        Display = SDL_GetPrimaryDisplay();
    const SDL_DisplayMode* Mode = SDL_GetDesktopDisplayMode(Display);
    if (!Mode)
    {
        X = DEFAULT_DESKTOP_X;
        Y = DEFAULT_DESKTOP_Y;
        return;
    }
    const float Density = Mode->pixel_density > 0.0f ? Mode->pixel_density : 1.0f;
    X = static_cast<int32_t>(lrintf(float(Mode->w) * Density));
    Y = static_cast<int32_t>(lrintf(float(Mode->h) * Density));
}
